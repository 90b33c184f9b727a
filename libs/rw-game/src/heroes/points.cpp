#include "rw/game/heroes/points.hpp"

#include <algorithm>
#include <array>

#include "rw/game/arith.hpp"
#include "rw/game/heroes/experience.hpp"
#include "rw/game/progress_calls.hpp"
#include "rw/game/world.hpp"
#include "util/lookup.hpp"

namespace rw_game::experience {
namespace {

using Shortfalls = std::vector<std::tuple<std::uint8_t, std::uint16_t, std::uint16_t>>;

// The stats an ability's condition names, in the order shortfalls are listed.
constexpr std::array<std::uint8_t, 7> kConditionStats = {
    figure::kStrength, figure::kStamina, figure::kDexterity, figure::kAgility,
    figure::kIntelligence, figure::kWisdom, figure::kCharisma};
// A stat is never lowered below this base value.
constexpr std::uint16_t kLowestBase = 25;
constexpr std::uint8_t kNoAbility = 255;

std::uint8_t required_of(const AbilityCondition& c, std::uint8_t slot) {
  switch (slot) {
    case figure::kStrength: return c.strength;
    case figure::kStamina: return c.stamina;
    case figure::kDexterity: return c.dexterity;
    case figure::kAgility: return c.agility;
    case figure::kIntelligence: return c.intelligence;
    case figure::kWisdom: return c.wisdom;
    default: return c.charisma;
  }
}

// A stat's base value as points count it.
std::uint16_t base_of(const figure::Figure& f, std::uint8_t slot) {
  return static_cast<std::uint16_t>(f.stats[slot].base);
}
void set_base(figure::Figure& f, std::uint8_t slot, std::uint16_t value) {
  f.stats[slot].base = static_cast<std::int16_t>(value);
}

// The avatar's stats below the condition; none without an avatar.
Shortfalls shortfalls(const world::World& w, std::uint16_t player, const AbilityCondition& condition) {
  Shortfalls out;
  const auto id = avatar_of(w, player);
  if (!id) return out;
  const figure::Figure& f = *world::figure(w, *id);
  for (const std::uint8_t slot : kConditionStats) {
    const std::uint16_t need = required_of(condition, slot);
    if (base_of(f, slot) < need) out.emplace_back(slot, need, base_of(f, slot));
  }
  return out;
}

// The known flag and shortfalls of the condition of (ability, level).
void check_condition(const world::World& w, std::uint16_t player, std::uint8_t ability, std::uint8_t level,
                     AbilityCheck& check) {
  const auto condition = util::find(w.xp.catalog->conditions, std::pair{ability, level});
  check.known = condition.has_value();
  if (condition) check.shortfalls = shortfalls(w, player, *condition);
}

// Life and mana follow Stamina and Wisdom.
void stat_changed(world::World& w, figure::Figure& f, std::uint8_t slot) {
  if ((slot == figure::kStamina || slot == figure::kWisdom) && w.units) units::derive_life_mana(*w.units, f, true);
}

}  // namespace

bool point_stat(std::uint8_t slot) noexcept {
  switch (slot) {
    case figure::kAgility:
    case figure::kCharisma:
    case figure::kDexterity:
    case figure::kIntelligence:
    case figure::kStamina:
    case figure::kStrength:
    case figure::kWisdom: return true;
    default: return false;
  }
}

bool spend_stat_point(world::World& w, std::uint16_t player, std::uint8_t slot) {
  if (!w.xp.catalog || !point_stat(slot)) return false;
  const auto id = avatar_of(w, player);
  const auto record = w.xp.heroes.find(player);
  if (!id || record == w.xp.heroes.end() || record->second.stat_points == 0) return false;
  HeroProgress& p = record->second;
  const std::uint8_t cap = util::find(w.xp.catalog->base_stat_max, p.level).value_or(0);
  figure::Figure& f = *world::figure_mut(w, *id);
  if (base_of(f, slot) >= cap) return false;
  set_base(f, slot, static_cast<std::uint16_t>(base_of(f, slot) + 1));
  stat_changed(w, f, slot);
  --p.stat_points;
  return true;
}

bool lower_stat(world::World& w, std::uint16_t player, std::uint8_t slot) {
  if (!point_stat(slot)) return false;
  const auto id = avatar_of(w, player);
  if (!id) return false;
  figure::Figure& f = *world::figure_mut(w, *id);
  if (base_of(f, slot) <= kLowestBase) return false;
  set_base(f, slot, static_cast<std::uint16_t>(base_of(f, slot) - 1));
  stat_changed(w, f, slot);
  const auto record = w.xp.heroes.find(player);
  if (record == w.xp.heroes.end()) return false;
  record->second.stat_points = arith::saturating_add<std::uint16_t>(record->second.stat_points, 1);
  return true;
}

std::optional<AbilityCheck> ability_raise(const world::World& w, std::uint16_t player, std::uint16_t index) {
  if (!w.xp.catalog) return std::nullopt;
  const auto p = hero(w.xp, player);
  const auto* list = abilities(w.xp, player);
  if (!p || list == nullptr || index >= list->size() || (*list)[index] == kFreeAbility) return std::nullopt;
  const std::uint8_t ability = (*list)[index][0];
  const std::uint8_t sub = (*list)[index][1];
  const std::uint8_t level = (*list)[index][2];
  AbilityCheck check;
  if (ability != kNoAbility) {
    const auto main = std::find_if(list->begin(), list->end(),
                                   [&](const AbilityEntry& e) { return e[0] == ability && e[1] == 0; });
    if (main != list->end()) check.main_level = (*main)[2];
  }
  check.level = level == 255 ? level : static_cast<std::uint8_t>(level + 1);
  check_condition(w, player, ability, check.level, check);
  check.blocked = sub != 0 && check.main_level < check.level;
  check.has_points = p->ability_points != 0;
  const auto highest = util::find(w.xp.catalog->ability_max, p->level);
  check.at_max = !highest || *highest <= level;
  check.room = true;
  check.allowed = check.has_points && !check.at_max && !check.blocked && check.known && check.shortfalls.empty();
  return check;
}

bool spend_ability_point(world::World& w, std::uint16_t player, std::uint16_t index) {
  const auto check = ability_raise(w, player, index);
  if (!check || !check->allowed) return false;
  w.xp.abilities[player][index][2] = check->level;
  --w.xp.heroes[player].ability_points;
  world::learn_ability_spells(w, player);
  return true;
}

std::optional<AbilityCheck> learn_ability(const world::World& w, std::uint16_t player, std::uint8_t ability,
                                          std::uint8_t sub) {
  if (!w.xp.catalog || ability == 0 || ability == kNoAbility) return std::nullopt;
  const auto p = hero(w.xp, player);
  const auto* list = abilities(w.xp, player);
  if (!p || list == nullptr) return std::nullopt;
  const auto holds = [&](std::uint8_t s) {
    return std::any_of(list->begin(), list->end(), [&](const AbilityEntry& e) { return e[0] == ability && e[1] == s; });
  };
  if (holds(sub) || (sub != 0 && !holds(0))) return std::nullopt;
  AbilityCheck check;
  check.room = std::any_of(list->begin(), list->end(), [](const AbilityEntry& e) { return e[0] == kNoAbility; });
  check_condition(w, player, ability, 1, check);
  check.has_points = p->ability_points != 0;
  check.level = 1;
  check.allowed = check.known && check.room && check.shortfalls.empty() && check.has_points;
  return check;
}

bool spend_ability_point_learning(world::World& w, std::uint16_t player, std::uint8_t ability, std::uint8_t sub) {
  const auto check = learn_ability(w, player, ability, sub);
  if (!check || !check->allowed) return false;
  auto& list = w.xp.abilities[player];
  *std::find_if(list.begin(), list.end(), [](const AbilityEntry& e) { return e[0] == kNoAbility; }) = {ability, sub, 1};
  --w.xp.heroes[player].ability_points;
  world::learn_ability_spells(w, player);
  return true;
}

bool lower_ability(world::World& w, std::uint16_t player, std::uint16_t index) {
  const auto found = w.xp.abilities.find(player);
  if (found == w.xp.abilities.end() || index >= found->second.size()) return false;
  auto& list = found->second;
  AbilityEntry& entry = list[index];
  if (entry[0] == kNoAbility || entry[2] == 0) return false;
  const auto lowered = static_cast<std::uint8_t>(entry[2] - 1);
  if (entry[1] == 0 && std::any_of(list.begin(), list.end(), [&](const AbilityEntry& e) {
        return e[0] == entry[0] && e[1] != 0 && e[2] > lowered;
      })) {
    return false;  // a specialisation stands above the level asked for
  }
  entry[2] = lowered;
  if (lowered == 0) entry = kFreeAbility;
  const auto record = w.xp.heroes.find(player);
  if (record == w.xp.heroes.end()) return false;
  record->second.ability_points = arith::saturating_add<std::uint16_t>(record->second.ability_points, 1);
  return true;
}

}  // namespace rw_game::experience
