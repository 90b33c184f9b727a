// Builds DDS, TGA and KTX2 files byte by byte from their documented layouts,
// so the tests do not rely on the readers or writers under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rw/core/result.hpp"

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

inline void u16(Bytes& o, std::uint16_t v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void u32(Bytes& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void u64(Bytes& o, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void set_u32(Bytes& o, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t get_u32(const Bytes& o, std::size_t at) {
  return o[at] | o[at + 1] << 8 | o[at + 2] << 16 | static_cast<std::uint32_t>(o[at + 3]) << 24;
}
inline std::uint64_t get_u64(const Bytes& o, std::size_t at) {
  return get_u32(o, at) | std::uint64_t{get_u32(o, at + 4)} << 32;
}
inline void append(Bytes& o, const Bytes& more) { o.insert(o.end(), more.begin(), more.end()); }

// A DDS file: "DDS ", the 124-byte header, then `data`.
struct Dds {
  std::uint32_t width = 4, height = 4, depth = 0, mips = 1, caps2 = 0;
  std::uint32_t pf_flags = 0x4;  // FourCC
  std::string four_cc = "DXT1";
  std::uint32_t bits = 0, r = 0, g = 0, b = 0, a = 0;

  static Dds masked(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a,
                    std::uint32_t flags = 0x41) {
    Dds d;
    d.pf_flags = flags;
    d.four_cc = std::string(4, '\0');
    d.bits = bits, d.r = r, d.g = g, d.b = b, d.a = a;
    return d;
  }

  Bytes header() const {
    Bytes o{'D', 'D', 'S', ' '};
    u32(o, 124);
    u32(o, 0x1007);
    u32(o, height);
    u32(o, width);
    u32(o, 0);
    u32(o, depth);
    u32(o, mips);
    for (int i = 0; i < 11; ++i) u32(o, 0);
    u32(o, 32);
    u32(o, pf_flags);
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(four_cc[static_cast<std::size_t>(i)]));
    for (std::uint32_t v : {bits, r, g, b, a}) u32(o, v);
    u32(o, 0x1000);
    u32(o, caps2);
    u32(o, 0);
    u32(o, 0);
    u32(o, 0);
    return o;
  }
  Bytes file(const Bytes& data) const {
    Bytes o = header();
    append(o, data);
    return o;
  }
};

// One BC1 colour block: two 565 endpoints and sixteen 2-bit indices.
inline Bytes bc1(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
  Bytes o;
  u16(o, c0);
  u16(o, c1);
  u32(o, indices);
  return o;
}
// Sixteen copies of one 2-bit index.
inline std::uint32_t all_indices(std::uint32_t i) {
  std::uint32_t v = 0;
  for (int k = 0; k < 16; ++k) v |= i << (2 * k);
  return v;
}
// A BC3 alpha half: two endpoints and sixteen 3-bit indices.
inline Bytes bc3_alpha(std::uint8_t a0, std::uint8_t a1, const std::uint8_t (&idx)[16]) {
  Bytes o{a0, a1};
  std::uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= std::uint64_t{idx[i]} << (3 * i);
  for (int i = 0; i < 6; ++i) o.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return o;
}

// A TGA file: the 18-byte header, ID, colour map and `data`.
struct Tga {
  std::uint8_t id_length = 0, colour_map_type = 0, image_type = 2;
  std::uint16_t map_length = 0;
  std::uint8_t map_bits = 0;
  std::uint16_t width = 2, height = 2;
  std::uint8_t bits = 24, descriptor = 0;

  Bytes file(const Bytes& data) const {
    Bytes o{id_length, colour_map_type, image_type, 0, 0};
    u16(o, map_length);
    o.push_back(map_bits);
    u16(o, 0);
    u16(o, 0);
    u16(o, width);
    u16(o, height);
    o.push_back(bits);
    o.push_back(descriptor);
    for (int i = 0; i < id_length; ++i) o.push_back(static_cast<std::uint8_t>('i'));
    if (colour_map_type == 1) o.resize(o.size() + std::size_t{map_length} * ((map_bits + 7u) / 8u), 0x77);
    append(o, data);
    return o;
  }
};

inline const Bytes kTgaFooter = [] {
  Bytes o(8, 0);  // extension and developer area offsets
  const std::string sig = "TRUEVISION-XFILE.";
  o.insert(o.end(), sig.begin(), sig.end());
  o.push_back(0);
  return o;
}();

// A KTX2 file with uncompressed levels (scheme 0) and the given key/value
// entries, laid out by hand: header, level index, key/value data, levels.
struct Ktx2 {
  std::uint32_t vk_format = 146, width = 4, height = 4, depth = 0, layers = 0, faces = 1, scheme = 0;
  std::uint32_t level_count = 0;  // 0: the number of levels given
  std::vector<Bytes> levels;
  std::vector<std::pair<std::string, Bytes>> keys;

  Bytes file() const {
    const std::uint32_t n = level_count != 0 ? level_count : static_cast<std::uint32_t>(levels.size());
    Bytes kvd;
    for (const auto& [k, v] : keys) {
      u32(kvd, static_cast<std::uint32_t>(k.size() + 1 + v.size()));
      kvd.insert(kvd.end(), k.begin(), k.end());
      kvd.push_back(0);
      append(kvd, v);
      while (kvd.size() % 4 != 0) kvd.push_back(0);
    }
    const std::size_t index_end = 80 + 24 * levels.size();
    const std::size_t kvd_off = index_end;
    std::size_t at = kvd_off + kvd.size();
    Bytes o{0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32, 0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    for (std::uint32_t v : {vk_format, 1u, width, height, depth, layers, faces, n, scheme, 0u, 0u,
                            static_cast<std::uint32_t>(kvd_off), static_cast<std::uint32_t>(kvd.size())}) {
      u32(o, v);
    }
    u64(o, 0);
    u64(o, 0);
    for (const auto& level : levels) {
      u64(o, at);
      u64(o, level.size());
      u64(o, level.size());
      at += level.size();
    }
    append(o, kvd);
    for (const auto& level : levels) append(o, level);
    return o;
  }
};

inline Bytes text(const std::string& s) { return {s.begin(), s.end()}; }

template <class T>
std::vector<std::string> lines(const rw_core::Result<T>& r) {
  return r.ok() ? std::vector<std::string>{"<ok>"} : r.error().context();
}

}  // namespace fixture
