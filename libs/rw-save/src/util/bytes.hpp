// Little helpers shared by the save codecs: little-endian appends and reads,
// the message forms of chunk ids, and comparisons.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "rw/io/cursor.hpp"

namespace rw_save::util {

inline void put_u8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
inline void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) { rw_core::le::put16(out, v); }
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) { rw_core::le::put32(out, v); }
// A u32 count, then that many u16 values (the stored form of a save text).
inline void put_units(std::vector<std::uint8_t>& out, std::span<const std::uint16_t> units) {
  put_u32(out, static_cast<std::uint32_t>(units.size()));
  for (std::uint16_t u : units) put_u16(out, u);
}

// Little-endian values at a position the caller has checked.
inline std::uint16_t u16_at(rw_io::ByteView b, std::size_t at) { return rw_core::le::u16(b, at); }
inline std::uint32_t u32_at(rw_io::ByteView b, std::size_t at) { return rw_core::le::u32(b, at); }

// "0x0000001c": a raw id as the container layer names it.
inline std::string raw_id(std::uint32_t id) { return "0x" + rw_core::hex_padded(id, 8); }

// Upper-case hexadecimal of at least `width` digits.
inline std::string upper_hex(std::uint64_t value, int width) {
  std::string s = rw_core::hex_padded(value, width);
  for (auto& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// "chunk 0x{raw id} (version {v}) {what}": the line that names a chunk in
// errors and notes.
inline std::string chunk_line(std::uint32_t id, std::uint16_t version, std::string_view what) {
  return rw_core::cat("chunk ", raw_id(id), " (version ", version, ") ", what);
}

inline bool same_bytes(rw_io::ByteView a, rw_io::ByteView b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Equal after folding A-Z to a-z, and nothing else.
inline bool ascii_fold_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace rw_save::util
