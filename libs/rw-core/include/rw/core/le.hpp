// Little-endian words of the binary formats: loads from bytes whose bounds
// the caller has checked, stores into room the caller has made, and appends
// to a growing byte array. For reads that check their own bounds and report
// short input, use rw_io::Cursor.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace rw_core::le {

constexpr std::uint16_t u16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
constexpr std::uint32_t u32(const std::uint8_t* p) noexcept {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
constexpr std::uint64_t u64(const std::uint8_t* p) noexcept {
  return std::uint64_t{u32(p)} | (std::uint64_t{u32(p + 4)} << 32);
}
// The IEEE single whose bit pattern is the little-endian word.
constexpr float f32(const std::uint8_t* p) noexcept { return std::bit_cast<float>(u32(p)); }

// The same at byte `at` of `b`.
constexpr std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) noexcept { return u16(b.data() + at); }
constexpr std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) noexcept { return u32(b.data() + at); }
constexpr std::uint64_t u64(std::span<const std::uint8_t> b, std::size_t at) noexcept { return u64(b.data() + at); }
constexpr float f32(std::span<const std::uint8_t> b, std::size_t at) noexcept { return f32(b.data() + at); }

// Writes over the bytes at `p`.
constexpr void store16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
constexpr void store32(std::uint8_t* p, std::uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
constexpr void store64(std::uint8_t* p, std::uint64_t v) noexcept {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Appends to `out`.
inline void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A byte array built front to back, with room reserved for its expected size.
class Writer {
 public:
  explicit Writer(std::size_t size) { out_.reserve(size); }

  void u16(std::uint16_t v) { put16(out_, v); }
  void u32(std::uint32_t v) { put32(out_, v); }
  void u64(std::uint64_t v) { put64(out_, v); }
  void f32(float v) { put32(out_, std::bit_cast<std::uint32_t>(v)); }
  // A count as a 32-bit word, saturated at the largest one.
  void count(std::size_t n) {
    u32(n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(n));
  }
  template <class Bytes>
  void bytes(const Bytes& b) {
    out_.insert(out_.end(), std::begin(b), std::end(b));
  }

  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

}  // namespace rw_core::le
