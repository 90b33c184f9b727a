// The word-oriented 64-bit hasher that peers compare their worlds with. It is
// also a text sink: debug text streams into it eight bytes at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "rw/core/debug.hpp"

namespace rw_game::world::sync {

class SyncHasher {
 public:
  static constexpr std::uint64_t kOffset = 0xCBF29CE484222325ull;
  static constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
  static constexpr std::uint64_t kLengthTag = 0xA5A5000000000000ull;

  std::uint64_t state = kOffset;
  std::uint64_t pending = 0;
  std::uint8_t pending_len = 0;

  // Mixes any pending text bytes.
  void flush() noexcept {
    if (pending_len > 0) {
      mix((std::uint64_t{pending_len} << 56) ^ pending);
      pending = 0;
      pending_len = 0;
    }
  }
  void word(std::uint64_t v) noexcept {
    flush();
    mix(v);
  }
  void length(std::uint64_t n) noexcept {
    flush();
    mix(n ^ kLengthTag);
  }
  // A byte string with its length.
  void bytes(std::span<const std::uint8_t> data) noexcept {
    length(data.size());
    std::size_t i = 0;
    for (; i + 8 <= data.size(); i += 8) mix(load(data.data() + i, 8));
    const std::size_t r = data.size() - i;
    if (r != 0) mix((std::uint64_t{r} << 56) ^ load(data.data() + i, r));
  }
  void bytes(std::string_view text) noexcept {
    bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // Text sink: bytes without length; the flush after a value ends it.
  void write_str(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t n = text.size();
    while (n > 0 && pending_len != 0) {
      take(*p++);
      --n;
    }
    for (; n >= 8; n -= 8, p += 8) mix(load(p, 8));
    while (n > 0) {
      take(*p++);
      --n;
    }
  }
  // The debug text of a value, then flush.
  template <class T>
  void text(const T& value) {
    rw_core::debug::fmt(*this, value);
    flush();
  }
  std::uint64_t finish() noexcept {
    flush();
    return state;
  }

 private:
  void mix(std::uint64_t v) noexcept { state = (((state << 23) | (state >> 41)) ^ v) * K; }
  void take(std::uint8_t b) noexcept {
    pending |= std::uint64_t{b} << (8 * pending_len);
    if (++pending_len == 8) {
      mix(pending);
      pending = 0;
      pending_len = 0;
    }
  }
  static std::uint64_t load(const std::uint8_t* p, std::size_t n) noexcept {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
  }
};

// The finalisation mixer of the report's sections and of the folded hash.
constexpr std::uint64_t fmix64(std::uint64_t x) noexcept {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

}  // namespace rw_game::world::sync
