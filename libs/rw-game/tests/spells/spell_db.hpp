// Records of the game database's spell tables, written byte by byte from
// their layouts, for catalogues built from a synthetic database.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "../../../rw-data/tests/cff_fixture.hpp"
#include "rw/data/database.hpp"

namespace spell_db {

using cff::Bytes;

struct Spell {
  std::uint16_t id = 0;
  std::uint16_t line = 0;
  std::array<std::uint8_t, 12> skill{};
  std::uint16_t mana = 0;
  std::uint32_t cast = 0;
  std::uint32_t recast = 0;
  std::uint16_t min_range = 0;
  std::uint16_t max_range = 0;
  std::uint8_t type1 = 0;
  std::uint8_t type2 = 0;
  std::array<std::uint32_t, 10> params{};
  std::uint16_t power = 0;
  std::uint16_t radius = 0;
};

// Table 2002, 76 bytes.
inline Bytes spell(const Spell& s) {
  Bytes r(76, 0);
  cff::put_u16(r, 0, s.id);
  cff::put_u16(r, 2, s.line);
  for (std::size_t i = 0; i < 12; ++i) r[4 + i] = s.skill[i];
  cff::put_u16(r, 16, s.mana);
  cff::put_u32(r, 18, s.cast);
  cff::put_u32(r, 22, s.recast);
  cff::put_u16(r, 26, s.min_range);
  cff::put_u16(r, 28, s.max_range);
  r[30] = s.type1;
  r[31] = s.type2;
  for (std::size_t i = 0; i < 10; ++i) cff::put_u32(r, 32 + 4 * i, s.params[i]);
  cff::put_u16(r, 72, s.power);
  cff::put_u16(r, 74, s.radius);
  return r;
}

// Table 2054, 75 bytes: id, text id, flags, school, two levels, availability, name (64 bytes), description id.
inline Bytes line(std::uint16_t id, std::uint8_t flags, std::uint8_t school, std::uint8_t availability = 1,
                  std::string_view name = "", std::uint16_t word = 0) {
  Bytes r(75, 0);
  cff::put_u16(r, 0, id);
  cff::put_u16(r, 2, word);
  r[4] = flags;
  r[5] = school;
  r[8] = availability;
  cff::put_text(r, 9, name.substr(0, 64));
  return r;
}

// Table 2018 (item, spell) and 2013 (item, item it becomes), 4 bytes each.
inline Bytes pair16(std::uint16_t a, std::uint16_t b) {
  Bytes r(4, 0);
  cff::put_u16(r, 0, a);
  cff::put_u16(r, 2, b);
  return r;
}

// Tables 2014 (item, index, spell) and 2026 (unit, index, spell), 5 bytes each.
inline Bytes indexed(std::uint16_t key, std::uint8_t index, std::uint16_t value) {
  Bytes r(5, 0);
  cff::put_u16(r, 0, key);
  r[2] = index;
  cff::put_u16(r, 3, value);
  return r;
}

// Table 2022, 27 bytes: race, flags at 9, blunt and slash sensitivities at 12 and 13.
inline Bytes race(std::uint8_t id, std::uint8_t flags, std::uint8_t blunt, std::uint8_t slash) {
  Bytes r(27, 0);
  r[0] = id;
  r[9] = flags;
  r[12] = blunt;
  r[13] = slash;
  return r;
}

// Table 2003, 22 bytes: item id and first item type.
inline Bytes item(std::uint16_t id, std::uint8_t type) {
  Bytes r(22, 0);
  cff::put_u16(r, 0, id);
  r[2] = type;
  return r;
}

// Table 2017, 6 bytes: item, index, major and minor school, level.
inline Bytes requirement(std::uint16_t item, std::uint8_t index, std::uint8_t major, std::uint8_t minor,
                         std::uint8_t level) {
  Bytes r(6, 0);
  cff::put_u16(r, 0, item);
  r[2] = index;
  r[3] = major;
  r[4] = minor;
  r[5] = level;
  return r;
}

inline Bytes join(const std::vector<Bytes>& records) {
  Bytes out;
  for (const Bytes& r : records) cff::append(out, r);
  return out;
}

// A parsed database of the given table payloads.
inline rw_data::Database database(const std::vector<cff::Chunk>& chunks) {
  auto db = rw_data::Database::parse(cff::container(chunks));
  if (!db.ok()) std::abort();
  return std::move(*db);
}

}  // namespace spell_db
