// Builds GameData.cff files byte by byte from the container and record
// layouts, so the tests do not rely on the reader or writer under test.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "rw/data/schema_source.hpp"

namespace cff {

using Bytes = std::vector<std::uint8_t>;

inline void put_u16(Bytes& o, std::size_t at, std::uint16_t v) {
  o[at] = static_cast<std::uint8_t>(v);
  o[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_u32(Bytes& o, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put_text(Bytes& o, std::size_t at, std::string_view s) { std::memcpy(o.data() + at, s.data(), s.size()); }
inline void push_u16(Bytes& o, std::uint16_t v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void push_u32(Bytes& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void append(Bytes& o, const Bytes& more) { o.insert(o.end(), more.begin(), more.end()); }

inline Bytes deflate(const Bytes& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(n);
  compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6);
  out.resize(n);
  return out;
}

struct Chunk {
  std::uint32_t id;
  Bytes payload;  // decoded
  bool compressed = false;
  std::uint16_t version = 1;
};

// A version-3 container: header words 0x0A0B0C0D, 0x01020304, 0; then each
// chunk's 16-byte descriptor and its stored payload.
inline Bytes container(const std::vector<Chunk>& chunks, std::uint32_t word8 = 0x0A0B0C0D, std::uint32_t word12 = 0x01020304) {
  Bytes out;
  push_u32(out, 0xDD72DD12);
  push_u32(out, 3);
  push_u32(out, word8);
  push_u32(out, word12);
  push_u32(out, 0);
  for (const Chunk& c : chunks) {
    Bytes stored = c.compressed ? deflate(c.payload) : c.payload;
    push_u32(out, c.id);
    push_u16(out, c.compressed ? 1 : 0);
    push_u32(out, static_cast<std::uint32_t>(stored.size()));
    push_u16(out, c.version);
    push_u32(out, c.compressed ? static_cast<std::uint32_t>(c.payload.size()) : 0);
    append(out, stored);
  }
  return out;
}

// One text-table row (566 bytes): TextID, LanguageID, Mode, Tag, Content.
inline Bytes text_row(std::uint16_t id, std::uint8_t language, std::string_view content, std::string_view tag = "tag") {
  Bytes r(566, 0);
  put_u16(r, 0, id);
  r[2] = language;
  put_text(r, 4, tag);
  put_text(r, 54, content);
  return r;
}

// One items row (22 bytes): ItemID at 0, StringID at 4, the rest patterned.
inline Bytes item_row(std::uint16_t item, std::uint16_t name_id) {
  Bytes r(22);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(0x40 + i);
  put_u16(r, 0, item);
  put_u16(r, 4, name_id);
  return r;
}

// One outline record: the 5-byte header and Count points.
inline Bytes outline_row(std::uint16_t owner, std::uint8_t outline, const std::vector<std::pair<std::int16_t, std::int16_t>>& pts) {
  Bytes r(5, 0);
  put_u16(r, 0, owner);
  r[2] = outline;
  r[3] = 1;
  r[4] = static_cast<std::uint8_t>(pts.size());
  for (auto [x, y] : pts) {
    push_u16(r, static_cast<std::uint16_t>(x));
    push_u16(r, static_cast<std::uint16_t>(y));
  }
  return r;
}

// `count` records of `size` bytes, each byte a pattern of table, row and position.
inline Bytes patterned(std::uint16_t table, std::size_t size, std::size_t count) {
  Bytes out(size * count);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(table * 7 + i * 13 + i / size);
  return out;
}

// A chunk for every table of the schema (three records each; the outline
// tables hold records of 0, 2 and 3 points; the text table real rows),
// every third chunk compressed, plus two chunks without a schema.
inline std::vector<Chunk> every_table() {
  std::vector<Chunk> chunks;
  int n = 0;
  for (const rw_data::TableSource& t : rw_data::schema_sources()) {
    Chunk c{t.id, {}, (n++ % 3) == 2, static_cast<std::uint16_t>(n)};
    if (t.variable) {
      append(c.payload, outline_row(10, 0, {}));
      append(c.payload, outline_row(10, 1, {{-1, 2}, {300, -400}}));
      append(c.payload, outline_row(11, 0, {{5, 6}, {7, 8}, {9, 10}}));
    } else if (t.id == 2016) {
      append(c.payload, text_row(100, 0, "Schwert"));
      append(c.payload, text_row(100, 1, "Sword"));
      append(c.payload, text_row(101, 1, "Shield"));
    } else if (t.id == 2003) {
      append(c.payload, item_row(17, 100));
      append(c.payload, item_row(18, 101));
      append(c.payload, item_row(17, 999));
    } else {
      c.payload = patterned(t.id, t.record_size, 3);
    }
    chunks.push_back(std::move(c));
    if (t.id == 2006) chunks.push_back(Chunk{2008, {1, 2, 3, 4, 5}, false, 9});
  }
  chunks.push_back(Chunk{5000, Bytes(40, 0x5A), true, 2});
  return chunks;
}

}  // namespace cff
