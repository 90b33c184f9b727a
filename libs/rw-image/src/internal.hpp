// Helpers shared by the readers of the picture library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rw/core/error.hpp"

namespace rw_image::internal {

// An error whose first line names the container ("dds", "tga", "ktx2").
inline rw_core::Error format_error(const char* format, rw_core::ErrorKind kind, std::string line) {
  return rw_core::Error(kind, std::vector<std::string>{format, std::move(line)});
}

// The sixteen 3-bit indices of a BC3 alpha or BC4 block (the 6 bytes after
// its two endpoints) as one 48-bit value.
inline std::uint64_t index_bits48(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= std::uint64_t{p[i]} << (8 * i);
  return bits;
}

// The 4-bit alpha of texel i of a BC2 block, widened to 8 bits.
inline std::uint8_t bc2_alpha(const std::uint8_t* block, int i) {
  const unsigned nibble = (i % 2 == 0) ? (block[i / 2] & 0x0Fu) : (block[i / 2] >> 4);
  return static_cast<std::uint8_t>(nibble * 17);
}

}  // namespace rw_image::internal
