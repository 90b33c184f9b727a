#include "rw/save/testkit/fixture.hpp"

#include <zlib.h>

#include <algorithm>

namespace rw_save::testkit {

void le16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void le32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes zlib(const Bytes& raw, int level) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(n);
  compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), level);
  out.resize(n);
  return out;
}

Container::Container(std::uint32_t version, std::uint32_t file_type, std::uint32_t word_8, std::uint32_t word_16) {
  for (std::uint32_t w : {0xDD72DD12u, version, word_8, file_type, word_16}) le32(bytes, w);
}

Container& Container::raw(std::uint32_t raw_id, std::uint16_t flags, std::uint16_t version, const Bytes& stored,
                          std::uint32_t unpacked) {
  const std::size_t start = bytes.size();
  le32(bytes, raw_id);
  le16(bytes, flags);
  le32(bytes, static_cast<std::uint32_t>(stored.size()));
  le16(bytes, version);
  le32(bytes, unpacked);
  bytes.insert(bytes.end(), stored.begin(), stored.end());
  extents.emplace_back(start, bytes.size());
  return *this;
}

Container& Container::chunk(std::uint32_t raw_id, std::uint16_t version, const Bytes& payload, Pack pack) {
  if (pack == Pack::Stored) return raw(raw_id, 0, version, payload, static_cast<std::uint32_t>(payload.size()));
  return raw(raw_id, 1, version, zlib(payload, pack == Pack::Fast ? 1 : 9), static_cast<std::uint32_t>(payload.size()));
}

Builder& Builder::u8(std::uint8_t v) {
  bytes.push_back(v);
  return *this;
}
Builder& Builder::u16(std::uint16_t v) {
  le16(bytes, v);
  return *this;
}
Builder& Builder::u32(std::uint32_t v) {
  le32(bytes, v);
  return *this;
}
Builder& Builder::text(const std::vector<std::uint16_t>& units) { return raw(wstr(units)); }
Builder& Builder::text(std::string_view ascii) { return raw(wstr(ascii)); }
Builder& Builder::raw(const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}
Builder& Builder::zeros(std::size_t n) {
  bytes.insert(bytes.end(), n, 0);
  return *this;
}

Bytes text_bytes(std::string_view ascii) { return Bytes(ascii.begin(), ascii.end()); }

Bytes wstr(const std::vector<std::uint16_t>& units) {
  Bytes out;
  le32(out, static_cast<std::uint32_t>(units.size()));
  for (std::uint16_t u : units) le16(out, u);
  return out;
}

Bytes wstr(std::string_view ascii) { return wstr(std::vector<std::uint16_t>(ascii.begin(), ascii.end())); }

Bytes dump_payload(std::string_view name, const Bytes& nested, std::size_t gap) {
  Bytes out(63 + gap, 0);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 63), out.begin());
  out.insert(out.end(), nested.begin(), nested.end());
  return out;
}

Bytes save_info(std::string_view map_path, std::string_view label, std::uint32_t side, std::size_t picture) {
  Bytes out;
  out.push_back(17);  // avatar level
  Bytes path = wstr(map_path);
  Bytes text = wstr(label);
  out.insert(out.end(), path.begin(), path.end());
  out.insert(out.end(), text.begin(), text.end());
  le32(out, 0x65432100);  // timestamp
  out.push_back(0xB0);
  out.push_back(0xB1);
  le16(out, 0x1234);
  for (std::uint16_t i = 0; i < 16; ++i) le16(out, static_cast<std::uint16_t>(1000 + i));
  le32(out, side);
  le32(out, side);
  for (std::size_t i = 0; i < picture; ++i) out.push_back(static_cast<std::uint8_t>(i * 7));
  return out;
}

Bytes CharPayload::bytes() const {
  Bytes out = wstr(name);
  Bytes p = wstr(path);
  out.insert(out.end(), p.begin(), p.end());
  le32(out, timestamp);
  le16(out, word_zero);
  le32(out, word_one);
  le32(out, word_two);
  out.push_back(byte_zero);
  out.insert(out.end(), hero.begin(), hero.end());
  le32(out, item_count);
  out.insert(out.end(), items.begin(), items.end());
  out.insert(out.end(), trailing.begin(), trailing.end());
  return out;
}

Bytes hero_block(std::string_view name) {
  Bytes h(212, 0);
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<std::uint8_t>(i * 3 + 1);
  // Name: 40 units from offset 5, zero-padded.
  for (std::size_t i = 0; i < 40; ++i) {
    const std::uint16_t u = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
    h[5 + 2 * i] = static_cast<std::uint8_t>(u);
    h[6 + 2 * i] = static_cast<std::uint8_t>(u >> 8);
  }
  return h;
}

Bytes map_dump_container(std::size_t fog_bytes, int small, std::uint32_t seed) {
  // A fog raster of few distinct values compresses to about a third.
  Bytes fog(fog_bytes);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : fog) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>((x >> 24) % 6);
  }
  Bytes clock;
  for (std::uint32_t w : {0x11112222u, 0x3333u, seed}) le32(clock, w);
  Bytes figures(300);
  for (std::size_t i = 0; i < figures.size(); ++i) figures[i] = static_cast<std::uint8_t>(i % 13 + seed);

  Container c(3, 0, 0, 0);
  c.chunk(0x09, 2, clock);
  c.chunk(0x10, 27, figures, Pack::Best);
  c.chunk(0x0FA2, 1, fog, Pack::Fast);
  for (int i = 0; i < small; ++i) {
    Bytes p(40 + static_cast<std::size_t>(i) * 8, static_cast<std::uint8_t>(i + seed));
    c.chunk(0x0100u + static_cast<std::uint32_t>(i), 1, p, i % 2 ? Pack::Best : Pack::Stored);
  }
  return c.bytes;
}

Bytes game_save() {
  Bytes db_nested = Container(2, 0, 0, 0).bytes;  // a version-2 nested container
  {
    // Version-2 descriptors: u16 id, u16 second number, u16 flags, u32 size, u16 version.
    Bytes rows(30, 0x5A);
    le16(db_nested, 0x07FE);
    le16(db_nested, 0);
    le16(db_nested, 0);
    le32(db_nested, static_cast<std::uint32_t>(rows.size()));
    le16(db_nested, 1);
    db_nested.insert(db_nested.end(), rows.begin(), rows.end());
  }
  Container c;
  c.chunk(0x1C, 1, wstr("maps/fen"), Pack::Stored);
  c.chunk(0x2F, 3, save_info("Maps/Fen.map", "Before the bridge", 128, 49152), Pack::Best);
  c.chunk(0x24, 1, dump_payload("Maps/Fen", map_dump_container(6000, 3, 1)), Pack::Fast);
  c.chunk(0x24, 1, dump_payload("PlayerDB", db_nested), Pack::Stored);
  c.chunk(0x1770, 2, Bytes{1, 2, 3, 4}, Pack::Stored);
  c.chunk(0x1770, 2, Bytes(50, 9), Pack::Best);
  return c.bytes;
}

Bytes character_save() {
  CharPayload p;
  p.name = {'A', 'r', 'i', 'n'};
  p.path = {'s', 'a', 'v', 'e', '1'};
  p.hero = hero_block("Arin");
  p.item_count = 2;
  for (int i = 0; i < 20; ++i) p.items.push_back(static_cast<std::uint8_t>(i + 1));
  Container c(3, 0xA1);
  c.chunk(0x1B59, 8, p.bytes(), Pack::Best);
  c.chunk(0x2F, 3, save_info("Maps/Fen.map", "hero", 0, 0), Pack::Stored);
  return c.bytes;
}

Bytes unknown_save() {
  Container c(3, 0x33);
  c.chunk(0x0005, 1, Bytes{9, 9, 9}, Pack::Stored);
  c.chunk(0x10024, 1, Bytes(70, 1), Pack::Fast);
  return c.bytes;
}

Bytes damaged_save() {
  Container c;
  c.chunk(0x2F, 3, save_info("Maps/Fen.map", "x", 64, 64 * 64 * 3), Pack::Stored);
  c.chunk(0x24, 1, Bytes(80, 0x41), Pack::Stored);
  c.chunk(0x1B5A, 1, Bytes{1, 2, 3}, Pack::Stored);
  return c.bytes;
}

Container player_db_container(const Bytes& player, const Bytes& equip, Pack equip_pack) {
  Container n(3, 0, 0, 0);
  n.chunk(2000, 5, player);
  n.chunk(0x0100, 1, Bytes{1, 2, 3});
  n.chunk(2007, 2, equip, equip_pack);
  n.chunk(2037, 3, Builder().u32(1).u32(0).text("x").u8(1).u32(5).text("").bytes);
  return n;
}

Bytes inventory_records(std::size_t n) {
  Builder b;
  for (std::size_t i = 0; i < n; ++i)
    b.u32(100).u16(static_cast<std::uint16_t>(i)).u16(static_cast<std::uint16_t>(500 + i)).u16(1).u8(0xEE);
  return b.bytes;
}

Bytes player_db_save(std::string_view db_name, const Bytes& goods, const Bytes& checks) {
  Container db = player_db_container(hero_block("Arin"), inventory_records(2));
  if (!goods.empty()) db.chunk(0x07FE, 2, goods, Pack::Fast);
  if (!checks.empty()) db.chunk(0x0814, 1, checks);
  Container map(3, 0, 0, 0);
  map.chunk(0x09, 2, Bytes(12, 1));
  Container c;
  c.chunk(0x1C, 1, wstr("maps/fen"));
  c.chunk(0x24, 1, dump_payload("maps/fen", map.bytes), Pack::Best);
  c.chunk(0x24, 1, dump_payload(db_name, db.bytes));
  return c.bytes;
}

}  // namespace rw_save::testkit
