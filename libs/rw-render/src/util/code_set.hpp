// A constant set of small codes (job codes and the like, below 256) as a
// bit table: membership is one shift and mask.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace rw_render::util {

struct CodeSet {
  std::array<std::uint64_t, 4> bits{};

  constexpr CodeSet(std::initializer_list<std::uint16_t> codes) {
    for (std::uint16_t c : codes) bits[c >> 6] |= std::uint64_t{1} << (c & 63);  // a code ≥ 256 fails to compile
  }
  constexpr bool has(std::uint16_t code) const { return code < 256 && (bits[code >> 6] >> (code & 63) & 1) != 0; }
};

}  // namespace rw_render::util
