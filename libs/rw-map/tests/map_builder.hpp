// Builds map files byte by byte from the documented layouts (container
// header, 16-byte descriptors, the payload of each chunk kind), so the tests
// never depend on the reader or writer under test.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mapfix {

using Bytes = std::vector<std::uint8_t>;

// Little-endian payload assembly.
struct P {
  Bytes b;
  P& u8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  P& u16(std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  P& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  P& raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  P& fill(std::size_t n, std::uint8_t v) {
    b.insert(b.end(), n, v);
    return *this;
  }
  // A tag of a tagged light map prefix: unit count, then UTF-16LE units.
  P& tag(const std::u16string& units) {
    u32(static_cast<std::uint32_t>(units.size()));
    for (char16_t c : units) u16(c);
    return *this;
  }
  operator Bytes() const { return b; }
  operator std::span<const std::uint8_t>() const { return b; }
};

inline Bytes zlib(const Bytes& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(n);
  compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6);
  out.resize(n);
  return out;
}

struct Map {
  Bytes bytes;

  explicit Map(std::uint32_t version = 3, std::uint32_t file_type = 1, std::uint32_t w12 = 0x12345678,
               std::uint32_t w16 = 0x9abcdef0, std::uint32_t magic = 0xDD72DD12) {
    P p;
    p.u32(magic).u32(version).u32(file_type).u32(w12).u32(w16);
    bytes = p.b;
  }

  // One chunk, stored as given, or as a zlib stream with the unpacked size.
  Map& chunk(std::uint32_t id, std::uint16_t version, const Bytes& payload, bool compressed = false,
             std::uint16_t extra_flags = 0) {
    const Bytes stored = compressed ? zlib(payload) : payload;
    P d;
    d.u32(id)
        .u16(static_cast<std::uint16_t>(extra_flags | (compressed ? 1 : 0)))
        .u32(static_cast<std::uint32_t>(stored.size()))
        .u16(version)
        .u32(static_cast<std::uint32_t>(payload.size()));  // unpacked size, also when stored as is
    bytes.insert(bytes.end(), d.b.begin(), d.b.end());
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    return *this;
  }
  // A chunk whose unpacked-size word is given explicitly.
  Map& chunk_raw(std::uint32_t id, std::uint16_t flags, std::uint16_t version, const Bytes& stored,
                 std::uint32_t unpacked) {
    P d;
    d.u32(id).u16(flags).u32(static_cast<std::uint32_t>(stored.size())).u16(version).u32(unpacked);
    bytes.insert(bytes.end(), d.b.begin(), d.b.end());
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    return *this;
  }
};

// Payloads of the chunk kinds.
inline Bytes tile_layer(std::uint16_t side, std::uint8_t flags = 0, std::uint8_t first = 1) {
  P p;
  p.u16(side).u8(flags);
  for (std::size_t i = 0; i < std::size_t{side} * side; ++i) p.u8(static_cast<std::uint8_t>(first + i));
  return p;
}
inline Bytes slot(std::uint16_t count, std::uint16_t base) {
  P p;
  for (std::uint16_t i = 0; i < count; ++i) p.u16(static_cast<std::uint16_t>(base + i));
  return p;
}
inline constexpr std::uint32_t slot_id(std::uint16_t row) { return (std::uint32_t{row} << 16) | 6; }

// `n` records of `size` bytes whose bytes count up from `seed`.
inline Bytes records(std::size_t n, std::size_t size, std::uint8_t seed) {
  Bytes out;
  for (std::size_t i = 0; i < n * size; ++i) out.push_back(static_cast<std::uint8_t>(seed + i));
  return out;
}
inline Bytes counted(std::uint8_t count, const Bytes& body) { return P().u8(count).raw(body); }
inline Bytes counted32(std::uint32_t count, const Bytes& body) { return P().u32(count).raw(body); }

// A light map: prefix, width, height and 3 bytes per pixel.
inline Bytes lightmap(const Bytes& prefix, std::uint32_t w, std::uint32_t h, std::uint8_t pixel = 0x7f) {
  return P().raw(prefix).u32(w).u32(h).fill(std::size_t{3} * w * h, pixel);
}

// A small map carrying every chunk kind, at the record versions given,
// each chunk compressed or not as `compress(i)` says for its position.
template <class Compress>
Map every_kind(std::uint16_t creo_v, std::uint16_t object_v, std::uint16_t world_v, Compress compress) {
  const std::size_t creo_size = creo_v == 2 ? 10 : creo_v == 3 ? 11 : 9;
  const std::size_t object_size = object_v == 5 ? 14 : 13;
  const std::size_t world_size = world_v >= 4 && world_v <= 6 ? std::size_t{2} * world_v + 4 : 8;
  Map m;
  int i = 0;
  m.chunk(2, 1, tile_layer(4), compress(i++));
  for (std::uint16_t row = 0; row < 4; ++row) m.chunk(slot_id(row), 1, slot(4, std::uint16_t(row * 100)), compress(i++));
  m.chunk(3, 1, records(1, 16, 3), compress(i++));
  m.chunk(4, 2, records(1, 5, 4), compress(i++));
  m.chunk(0x0B, creo_v, records(2, creo_size, 0x10), compress(i++));
  m.chunk(0x0C, object_v, records(3, object_size, 0x20), compress(i++));
  m.chunk(0x1D, world_v, records(2, world_size, 0x30), compress(i++));
  m.chunk(0x1E, 1, records(2, 9, 0x40), compress(i++));
  m.chunk(0x1F, 1, records(1, 2048, 0), compress(i++));
  m.chunk(0x20, 1, records(2, 90, 0x50), compress(i++));
  m.chunk(0x23, 1, records(2, 8, 0x60), compress(i++));
  m.chunk(0x28, 1, counted(2, records(2, 7, 0x70)), compress(i++));
  m.chunk(0x2A, 1, records(3, 4, 0x80), compress(i++));
  m.chunk(0x2C, 1, counted(3, {7, 8, 9}), compress(i++));
  m.chunk(0x2E, 1, counted(2, {5, 6}), compress(i++));
  m.chunk(0x35, 3, lightmap(P().u32(1).u16(1).u16(2).u16(3), 2, 2), compress(i++));
  m.chunk(0x37, 1, counted32(2, records(2, 8, 0x90)), compress(i++));
  m.chunk(0x38, 1, records(2, 4, 0xA0), compress(i++));
  m.chunk(0x3B, 1, records(1, 6, 0xB0), compress(i++));
  m.chunk(0x3C, 1, counted32(2, records(2, 5, 0xC0)), compress(i++));
  m.chunk(0x41, 1, records(1, 3, 0xD0), compress(i++));
  m.chunk(0x1F40, 1, P().u8(4).u8(2).u16(300), compress(i++));
  return m;
}

}  // namespace mapfix
