// Records of the game database's item, unit, loot, level and ability tables,
// written byte by byte from their layouts, for the catalogues of items, loot
// and experience built from a synthetic database.
#pragma once

#include <array>
#include <cstdint>

#include "../spells/spell_db.hpp"

namespace hero_db {

using cff::Bytes;
using spell_db::database;
using spell_db::join;
using spell_db::pair16;
using spell_db::requirement;

struct Item {
  std::uint16_t id = 0;
  std::uint8_t type = 0;
  std::uint8_t sub_type = 0;
  std::uint8_t flags = 0;
  std::uint32_t purchase = 0;
  std::uint32_t sale = 0;
  std::uint8_t set = 0;
};

// Table 2003, 22 bytes.
inline Bytes item(const Item& i) {
  Bytes r(22, 0);
  cff::put_u16(r, 0, i.id);
  r[2] = i.type;
  r[3] = i.sub_type;
  r[12] = i.flags;
  cff::put_u32(r, 13, i.purchase);
  cff::put_u32(r, 17, i.sale);
  r[21] = i.set;
  return r;
}

// Table 2024, 64 bytes: unit, experience, threshold and coin drop.
inline Bytes unit(std::uint16_t id, std::uint32_t xp, std::uint16_t threshold, std::uint32_t coins,
                  std::uint16_t spread) {
  Bytes r(64, 0);
  cff::put_u16(r, 0, id);
  cff::put_u32(r, 6, xp);
  cff::put_u16(r, 10, threshold);
  cff::put_u32(r, 12, coins);
  cff::put_u16(r, 16, spread);
  return r;
}

// Tables 2040 and 2065, 11 bytes: key, count, three items with two chances.
inline Bytes loot_row(std::uint16_t key, std::uint8_t count, std::uint16_t item1, std::uint8_t chance1,
                  std::uint16_t item2, std::uint8_t chance2, std::uint16_t item3) {
  Bytes r(11, 0);
  cff::put_u16(r, 0, key);
  r[2] = count;
  cff::put_u16(r, 3, item1);
  r[5] = chance1;
  cff::put_u16(r, 6, item2);
  r[8] = chance2;
  cff::put_u16(r, 9, item3);
  return r;
}

// Table 2048, 15 bytes: level, experience, highest base stat, highest ability level.
inline Bytes level(std::uint8_t lvl, std::uint32_t xp, std::uint8_t base_max, std::uint8_t ability_max) {
  Bytes r(15, 0);
  r[0] = lvl;
  cff::put_u32(r, 5, xp);
  r[9] = base_max;
  r[10] = ability_max;
  return r;
}

// Table 2062, 9 bytes: ability, level, then Strength, Stamina, Agility,
// Dexterity, Charisma, Intelligence, Wisdom.
inline Bytes condition(std::uint8_t ability, std::uint8_t lvl, std::array<std::uint8_t, 7> stats) {
  Bytes r(9, 0);
  r[0] = ability;
  r[1] = lvl;
  for (std::size_t i = 0; i < 7; ++i) r[2 + i] = stats[i];
  return r;
}

// Table 2072, 4 bytes: set, text id, effect.
inline Bytes item_set(std::uint8_t set, std::uint8_t effect) {
  Bytes r(4, 0);
  r[0] = set;
  r[3] = effect;
  return r;
}

}  // namespace hero_db
