// Reads a faces manifest; whatever the bytes, a manifest of version 1 comes
// out, and its written text reads back to the same manifest.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rw/face/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rw_face::convert::Manifest;
  const Manifest m = Manifest::from_bytes(std::span<const std::uint8_t>(data, size));
  if (m.version != 1) __builtin_trap();
  const std::string text = m.to_json();
  const Manifest back = Manifest::from_bytes(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!(back == m)) __builtin_trap();
  return 0;
}
