// Builds chunk containers byte by byte from the documented layout, so the
// tests do not rely on the writer under test.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

inline void u16(std::vector<std::uint8_t>& o, std::uint16_t v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void u32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline std::vector<std::uint8_t> zlib(const std::vector<std::uint8_t>& raw, int level = 6) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> out(n);
  compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), level);
  out.resize(n);
  return out;
}

inline std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

struct Container {
  std::uint32_t version;
  std::vector<std::uint8_t> bytes;

  explicit Container(std::uint32_t v, std::uint32_t w8 = 0x11111111, std::uint32_t w12 = 0x22222222,
                     std::uint32_t w16 = 0x33333333, std::uint32_t magic = 0xDD72DD12)
      : version(v) {
    u32(bytes, magic);
    u32(bytes, v);
    u32(bytes, w8);
    u32(bytes, w12);
    u32(bytes, w16);
  }

  // Adds a chunk with the given stored bytes; `stored_size` overrides the
  // size field when a test needs it to lie.
  Container& chunk(std::uint32_t id, std::uint16_t flags, std::uint16_t chunk_version,
                   const std::vector<std::uint8_t>& stored, std::uint32_t unpacked = 0, std::uint16_t extra = 0,
                   std::int64_t stored_size = -1) {
    const auto size = stored_size >= 0 ? static_cast<std::uint32_t>(stored_size)
                                       : static_cast<std::uint32_t>(stored.size());
    if (version == 2) {
      u16(bytes, static_cast<std::uint16_t>(id));
      u16(bytes, extra);
      u16(bytes, flags);
      u32(bytes, size);
      u16(bytes, chunk_version);
    } else {
      u32(bytes, id);
      u16(bytes, flags);
      u32(bytes, size);
      u16(bytes, chunk_version);
      u32(bytes, unpacked);
    }
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    return *this;
  }
};

}  // namespace fixture
