// Reads the input as an explored-area raster header: a header that parses
// writes back as its bytes, and the header followed by four planes decodes
// into that header and those planes. The input alone, far shorter than the
// planes, exercises the size checks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rw/save/fog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rw_save::ByteView bytes(data, size);
  (void)rw_save::GdUnexplored::decode(bytes);

  auto header = rw_save::GdUnexploredHeader::parse(bytes);
  if (!header) return 0;
  const rw_save::Bytes again = header->encode();
  if (again.size() != size || (size != 0 && std::memcmp(again.data(), data, size) != 0)) __builtin_trap();

  rw_save::Bytes payload(bytes.begin(), bytes.end());
  payload.resize(size + rw_save::kFogBodyBytes, 0x5A);
  auto fog = rw_save::GdUnexplored::decode(payload);
  if (!fog.ok() || fog->header != *header || fog->header_bytes != again) __builtin_trap();
  for (const auto& plane : fog->planes)
    if (plane.size() != rw_save::kFogPlaneBytes || plane.front() != 0x5A || plane.back() != 0x5A) __builtin_trap();
  return 0;
}
