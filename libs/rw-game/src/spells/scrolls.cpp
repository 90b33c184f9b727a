#include "rw/game/spells/scrolls.hpp"

#include <algorithm>
#include <utility>

#include "rw/data/database.hpp"
#include "rw/game/rng.hpp"
#include "util/lookup.hpp"
#include "util/records.hpp"

namespace rw_game::scrolls {
namespace {

using util::each_record;
namespace table = util::table;

constexpr std::uint8_t kConcreteScroll = 5;
constexpr std::uint8_t kGenericScroll = 11;

// About 30.7 percent of the unscaled outputs lie above: those rolls ask for
// any school.
constexpr std::uint16_t kAnySchoolAbove = 45420;

}  // namespace

ScrollData ScrollData::from_database(const rw_data::Database& db) {
  std::map<std::uint16_t, std::uint16_t> changes;
  each_record(db, table::kItemChanges, [&](const rw_data::Record& r) {
    const auto item = r.u16("ItemID");
    const auto becomes = r.u16("NewItemID");
    if (item && becomes) changes.insert_or_assign(*item, *becomes);
  });
  std::map<std::uint16_t, std::vector<SkillReq>> needs;
  each_record(db, table::kItemRequirements, [&](const rw_data::Record& r) {
    const auto item = r.u16("ItemID");
    if (!item) return;
    needs[*item].push_back(SkillReq{r.u8("SkillMajorID").value_or(0), r.u8("SkillMinorID").value_or(0),
                                    r.u8("SkillLevel").value_or(0)});
  });
  std::map<std::uint16_t, std::uint16_t> effect_spells;
  each_record(db, table::kItemEffects, [&](const rw_data::Record& r) {
    const auto item = r.u16("ItemID");
    const auto spell = r.u16("SpellID");
    if (r.u8("Count") == 1 && item && spell) effect_spells.try_emplace(*item, *spell);
  });
  std::map<std::uint16_t, std::uint16_t> item_spells;
  each_record(db, table::kItemSpells, [&](const rw_data::Record& r) {
    const auto item = r.u16("ItemID");
    const auto spell = r.u16("SpellID");
    if (item && spell) item_spells.insert_or_assign(*item, *spell);
  });
  std::map<std::uint16_t, std::uint16_t> spell_lines;
  each_record(db, table::kSpells, [&](const rw_data::Record& r) {
    const auto spell = r.u16("SpellID");
    const auto line = r.u16("SpellLine");
    if (spell && line) spell_lines.insert_or_assign(*spell, *line);
  });
  std::map<std::uint16_t, std::uint8_t> line_availability;
  each_record(db, table::kSpellLines, [&](const rw_data::Record& r) {
    if (const auto line = r.u16("SpellLineID")) line_availability.insert_or_assign(*line, r.u8("Availability").value_or(0));
  });

  ScrollData out;
  each_record(db, table::kItems, [&](const rw_data::Record& r) {
    const auto item = r.u16("ItemID");
    const auto type = r.u8("ItemType1");
    if (!item || !type) return;
    const auto need = needs.find(*item);
    if (*type == kConcreteScroll) {
      out.requirements[*item] = need == needs.end() ? std::vector<SkillReq>{} : need->second;
      std::optional<std::uint16_t> spell = util::find(effect_spells, *item);
      if (!spell || *spell == 0) spell = util::find(item_spells, *item);
      if (!spell) return;
      const auto line = util::find(spell_lines, *spell);
      if (!line) return;
      if (const auto available = util::find(line_availability, *line)) out.availability[*item] = *available;
    } else if (*type == kGenericScroll) {
      out.levels[*item] = need != needs.end() && need->second.size() == 1 ? need->second.front().level : 0;
    }
  });
  for (const auto& [item, becomes] : changes) {
    if (out.requirements.contains(becomes)) out.sources[becomes] = item;
  }
  return out;
}

namespace {

// A wanted scroll: any school, or the given pair of schools.
struct Wanted {
  bool any = false;
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

bool school_skill(const SkillReq& s, std::uint8_t level) {
  return s.major >= 4 && s.major <= 7 && s.minor != 0 && s.level >= level;
}

}  // namespace

std::optional<std::uint16_t> replacement(const ScrollData& data, std::uint16_t item, std::span<const SkillReq> skills,
                                         rng::GameRng& rng) {
  const auto level_it = data.levels.find(item);
  if (level_it == data.levels.end()) return std::nullopt;
  const std::uint8_t level = level_it->second;

  std::vector<Wanted> wanted;
  if (rng.draw_unscaled(100) <= kAnySchoolAbove) {
    for (const SkillReq& s : skills) {
      if (!school_skill(s, level)) continue;
      const bool seen = std::any_of(wanted.begin(), wanted.end(),
                                    [&](const Wanted& w) { return w.major == s.major && w.minor == s.minor; });
      if (!seen) wanted.push_back(Wanted{false, s.major, s.minor});
    }
  }
  if (wanted.empty()) wanted.push_back(Wanted{true, 0, 0});

  // A scroll enters once per matching (wanted, requirement) pair, which
  // weighs scrolls that fit more than one way.
  std::vector<std::uint16_t> candidates;
  for (const auto& [scroll, needs] : data.requirements) {
    auto available = data.availability.find(scroll);
    if (available != data.availability.end() && available->second != 1 && available->second != 2) continue;
    for (const Wanted& w : wanted) {
      for (const SkillReq& need : needs) {
        const bool school = w.any || (w.major == need.major && w.minor == need.minor);
        if (school && need.level == level) candidates.push_back(scroll);
      }
    }
  }
  if (candidates.empty()) return std::nullopt;

  // The bound is the count less one cut to 16 bits, so the pick always lies
  // inside the list; a count of 65,536 uses the unscaled output.
  const std::uint16_t k = rng.draw(static_cast<std::uint16_t>(candidates.size() - 1));
  const std::uint16_t chosen = candidates[k];
  auto source = data.sources.find(chosen);
  return source == data.sources.end() ? 0 : source->second;
}

}  // namespace rw_game::scrolls
