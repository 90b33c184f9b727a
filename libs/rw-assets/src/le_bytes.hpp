// Little-endian values: loads from bytes already bounds-checked, and a writer
// that appends to a byte array.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace rw_assets {

inline std::uint16_t le_u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
inline std::uint32_t le_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline float le_f32(std::span<const std::uint8_t> b, std::size_t at) { return std::bit_cast<float>(le_u32(b, at)); }

class LeWriter {
 public:
  explicit LeWriter(std::size_t size) { out_.reserve(size); }

  void u16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // A count, saturated at the largest 32-bit value.
  void count(std::size_t n) {
    u32(n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(n));
  }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  template <class Bytes>
  void bytes(const Bytes& b) {
    out_.insert(out_.end(), b.begin(), b.end());
  }

  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

}  // namespace rw_assets
