// Splits an H.264 byte stream into access units.
#include <cstddef>
#include <cstdint>

#include "rw/io/movie/h264.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto units = rw_io::h264::split_access_units(rw_io::ByteView(data, size));
  if (!units.ok()) return 0;
  // The ranges are non-empty, contiguous and end at the end of the stream.
  if (units->empty() || units->back().end != size) __builtin_trap();
  for (std::size_t i = 0; i < units->size(); ++i) {
    const auto& u = (*units)[i];
    if (u.start >= u.end || (i > 0 && (*units)[i - 1].end != u.start)) __builtin_trap();
  }
  return 0;
}
