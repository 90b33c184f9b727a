// Walking the records of one game-database table, for the catalogues built
// from it.
#pragma once

#include <cstdint>

#include "rw/data/database.hpp"

namespace rw_game::util {

// The game-database tables the catalogues read.
namespace table {
inline constexpr std::uint16_t kSpells = 2002;
inline constexpr std::uint16_t kItems = 2003;
inline constexpr std::uint16_t kItemChanges = 2013;
inline constexpr std::uint16_t kItemEffects = 2014;
inline constexpr std::uint16_t kItemRequirements = 2017;
inline constexpr std::uint16_t kItemSpells = 2018;
inline constexpr std::uint16_t kRaces = 2022;
inline constexpr std::uint16_t kUnits = 2024;
inline constexpr std::uint16_t kUnitSpells = 2026;
inline constexpr std::uint16_t kUnitLoot = 2040;
inline constexpr std::uint16_t kLevels = 2048;
inline constexpr std::uint16_t kSpellLines = 2054;
inline constexpr std::uint16_t kAbilityConditions = 2062;
inline constexpr std::uint16_t kObjectLoot = 2065;
inline constexpr std::uint16_t kItemSets = 2072;
}  // namespace table

// f(record) for every record of the table in file order; nothing when the
// database lacks the table.
template <class F>
void each_record(const rw_data::Database& db, std::uint16_t table, F&& f) {
  if (const rw_data::Table* t = db.table(table)) {
    for (const rw_data::Record& r : t->records) f(r);
  }
}

}  // namespace rw_game::util
