#include "rw/game/heroes/experience.hpp"

#include <algorithm>
#include <iterator>

#include "rw/game/arith.hpp"
#include "rw/game/progress_calls.hpp"
#include "rw/game/sync_hasher.hpp"
#include "rw/game/world.hpp"
#include "util/lookup.hpp"
#include "util/records.hpp"

namespace rw_game::experience {
namespace {

using util::each_record;
namespace table = util::table;

constexpr std::uint16_t kNoPlayer = figure::kOwnerNone;
constexpr std::uint16_t kStatPointsPerLevel = 5;
constexpr std::uint16_t kAbilityPointsPerLevel = 2;

// Unit 0, faction 0 and not a party hero: a character of a player.
bool character_shape(const figure::Figure& f) {
  return f.unit == 0 && f.race == 0 && f.job.kind != kPartyHeroKind;
}

// A player character: of a player, in the character shape.
const figure::Figure* player_character(const world::World& w, std::uint16_t id) {
  const figure::Figure* f = world::figure(w, id);
  if (f == nullptr || f->owner == 0 || f->owner == kNoPlayer || !character_shape(*f)) return nullptr;
  return f;
}

std::uint32_t level_start(const XpState& xp, std::uint8_t level) {
  return xp.catalog ? required(*xp.catalog, level).value_or(0) : 0;
}

// The figure's own progress: its level and that level's start.
HeroProgress progress_of_figure(const XpState& xp, const figure::Figure& f) {
  return HeroProgress{f.level, level_start(xp, f.level), 0, 0};
}

}  // namespace

XpCatalog XpCatalog::from_database(const rw_data::Database& db) {
  XpCatalog out;
  each_record(db, table::kUnits, [&](const rw_data::Record& r) {
    if (const auto id = r.u16("UnitID")) {
      out.units.insert_or_assign(*id, UnitXp{r.u32("XP").value_or(0), r.u16("XPThreshold").value_or(0)});
    }
  });
  each_record(db, table::kLevels, [&](const rw_data::Record& r) {
    const auto level = r.u8("Level");
    if (!level) return;
    out.levels.insert_or_assign(*level, r.u32("XP").value_or(0));
    out.base_stat_max.insert_or_assign(*level, r.u8("BaseStatMax").value_or(0));
    out.ability_max.insert_or_assign(*level, r.u8("AbilityMax").value_or(0));
  });
  each_record(db, table::kAbilityConditions, [&](const rw_data::Record& r) {
    const auto ability = r.u8("Ability");
    const auto level = r.u8("Level");
    if (!ability || !level) return;
    const auto stat = [&](std::string_view name) { return r.u8(name).value_or(0); };
    out.conditions.insert_or_assign(
        std::pair{*ability, *level},
        AbilityCondition{stat("Strength"), stat("Stamina"), stat("Agility"), stat("Dexterity"), stat("Charisma"),
                         stat("Intelligence"), stat("Wisdom")});
  });
  return out;
}

std::optional<UnitXp> unit(const XpCatalog& catalog, std::uint16_t type) { return util::find(catalog.units, type); }

std::optional<std::uint32_t> required(const XpCatalog& catalog, std::uint8_t level) {
  return util::find(catalog.levels, level);
}

std::uint8_t ability_max_at_most(const XpCatalog& catalog, std::uint8_t level) {
  const auto it = catalog.ability_max.upper_bound(level);
  return it == catalog.ability_max.begin() ? 0 : std::prev(it)->second;
}

std::optional<HeroProgress> hero(const XpState& xp, std::uint16_t player) { return util::find(xp.heroes, player); }

void set_hero(XpState& xp, std::uint16_t player, HeroProgress progress) { xp.heroes.insert_or_assign(player, progress); }

const std::vector<AbilityEntry>* abilities(const XpState& xp, std::uint16_t player) {
  return util::find_ptr(xp.abilities, player);
}

void set_abilities(XpState& xp, std::uint16_t player, std::vector<AbilityEntry> entries) {
  xp.abilities.insert_or_assign(player, std::move(entries));
}

void set_kills(XpState& xp, std::uint16_t player, std::uint16_t unit, std::uint32_t count) {
  xp.kills.insert_or_assign(std::pair{player, unit}, count);
}

std::vector<std::pair<std::uint16_t, std::uint32_t>> kill_counts(const XpState& xp, std::uint16_t player) {
  std::vector<std::pair<std::uint16_t, std::uint32_t>> out;
  for (auto it = xp.kills.lower_bound({player, 0}); it != xp.kills.end() && it->first.first == player; ++it) {
    out.emplace_back(it->first.second, it->second);
  }
  return out;
}

std::uint32_t lose_death_penalty(XpState& xp, std::uint16_t player) {
  if (!xp.catalog) return 0;
  const auto record = xp.heroes.find(player);
  if (record == xp.heroes.end()) return 0;
  HeroProgress& p = record->second;
  const auto start = required(*xp.catalog, p.level);
  if (!start) return 0;
  std::uint32_t span = *start;
  if (p.level != 0) {
    if (const auto previous = required(*xp.catalog, static_cast<std::uint8_t>(p.level - 1))) {
      span = *start > *previous ? *start - *previous : 0;
    }
  }
  std::uint32_t penalty = span / 20;
  const std::uint32_t left = p.xp > penalty ? p.xp - penalty : 0;
  if (left < *start) penalty = p.xp > *start ? p.xp - *start : 0;  // never below the level's start
  penalty = std::min(penalty, p.xp);
  if (penalty == 0) return 0;
  p.xp -= penalty;
  xp.events.push_back(xp_event::Lost{player, penalty});
  return penalty;
}

std::uint32_t kill_xp(std::uint32_t xp, std::uint16_t threshold, std::uint32_t kill_number) {
  if (threshold == 0 || std::uint32_t{threshold} * 10 < kill_number) return 0;
  const std::uint32_t d = (100u * kill_number - 100u) / threshold;
  const std::uint64_t worth = std::uint64_t{xp} * 10000 / (std::uint64_t{d} + 100) / 100;
  return static_cast<std::uint32_t>(worth);
}

std::optional<std::uint16_t> avatar_of(const world::World& w, std::uint16_t player) {
  if (player == kNoPlayer) return std::nullopt;
  for (const auto& [id, f] : w.figures) {
    if (f.owner == player && f.job.kind == kAvatarKind) return id;
  }
  if (player == 0) return std::nullopt;
  for (const auto& [id, f] : w.figures) {
    if (f.owner == player && character_shape(f)) return id;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> avatar(const world::World& w) { return avatar_of(w, 1); }

void award_xp(world::World& w, std::uint16_t player, std::uint32_t amount) {
  XpState& xp = w.xp;
  if (!xp.catalog) return;
  const auto avatar_id = avatar_of(w, player);
  if (!avatar_id) return;
  figure::Figure& body = *world::figure_mut(w, *avatar_id);
  const XpCatalog& catalog = *xp.catalog;
  HeroProgress p = hero(xp, player).value_or(progress_of_figure(xp, body));
  bool gained = false;
  const auto need = p.level == 255 ? std::nullopt : required(catalog, static_cast<std::uint8_t>(p.level + 1));
  if (need) {
    p.xp = arith::saturating_add(p.xp, amount);
    if (p.xp >= *need) {
      if (p.level >= kLevelCap) {
        p.xp = *need == 0 ? 0 : *need - 1;
      } else {
        p.level = static_cast<std::uint8_t>(p.level + 1);
        p.stat_points = arith::saturating_add(p.stat_points, kStatPointsPerLevel);
        p.ability_points = arith::saturating_add(p.ability_points, kAbilityPointsPerLevel);
        gained = true;
      }
    }
  }
  set_hero(xp, player, p);
  xp.events.push_back(xp_event::Gained{player, amount});
  if (!gained) return;
  body.level = p.level;
  if (w.units) units::derive_life_mana(*w.units, body, true);
  world::learn_ability_spells(w, player);
  xp.events.push_back(xp_event::LevelUp{player, p.level});
}

std::optional<HeroProgress> hero_progress_of(const world::World& w, std::uint16_t figure) {
  const figure::Figure* f = player_character(w, figure);
  if (f == nullptr) return std::nullopt;
  return hero(w.xp, f->owner).value_or(progress_of_figure(w.xp, *f));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> hero_xp_bar(const world::World& w, std::uint16_t figure) {
  if (!w.xp.catalog) return std::nullopt;
  const figure::Figure* f = player_character(w, figure);
  if (f == nullptr) return std::nullopt;
  const HeroProgress p = hero(w.xp, f->owner).value_or(progress_of_figure(w.xp, *f));
  const std::uint32_t base = level_start(w.xp, p.level);
  const std::uint32_t current = p.xp > base ? p.xp - base : 0;
  std::uint32_t span = 1;
  if (p.level < 255) {
    const auto next = required(*w.xp.catalog, static_cast<std::uint8_t>(p.level + 1));
    if (next && *next > base) span = *next - base;
  }
  return std::pair{current, span};
}

// The progress records, the kill counts and the ability lists, each closed
// off as its own item; an ability entry prints as the list of its three
// numbers. The catalogue is not hashed; the events belong to the outputs section.
void sync_hash(const XpState& xp, world::sync::SyncHasher& h) {
  h.flush();
  h.text(xp.heroes);
  h.text(xp.kills);
  h.text(xp.abilities);
}

}  // namespace rw_game::experience
