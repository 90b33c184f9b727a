#include "rw/game/spells/selections.hpp"

#include <algorithm>
#include <array>

#include "rw/game/path_goals.hpp"
#include "rw/game/spells/rules.hpp"
#include "rw/game/world.hpp"

namespace rw_game::spells::selections {
namespace {

using figure::Figure;
using world::World;

constexpr std::uint16_t kGone = figure::kOwnerNone;

// The rules that ask only whether a figure exists (the life filter and the
// enemy gate) ask whether it is alive: a released record counts as absent, so
// no selection ever keeps it.
using T = Test;
constexpr Test kFriendFilterCount[] = {T::Alive, T::Unhindered, T::PartyClass, T::LacksLine};
constexpr Test kFriendFilterAny[] = {T::Alive, T::LifeAtMost, T::NearFigure};
constexpr Test kAssist[] = {T::NotFigure, T::Alive, T::Unhindered, T::ValidTarget, T::FriendOfFigure};
constexpr Test kShift[] = {T::NotFigure, T::Alive, T::Unhindered, T::FriendOfFigure};
constexpr Test kReinforcement[] = {T::Alive, T::NoTowerCrew, T::OwnerIsPlayer};
constexpr Test kIllusion[] = {T::Alive, T::IllusionCopy, T::MasterIsFigure};
constexpr Test kChain[] = {T::Alive, T::Unhindered, T::NotHit, T::ChainMode};
constexpr Test kEnemyGate[] = {T::Alive, T::WithinOfFigure, T::LacksLine};
constexpr Test kAiSpellChoice[] = {T::SelfOrFriend, T::Alive, T::Unhindered, T::ValidTarget, T::SquareOfFigure};
constexpr Test kAiNearOthers[] = {T::NotFigure, T::Alive, T::NoUsedCorpse, T::OtherOwner, T::WithinOfFigure};
constexpr Test kAiNearPlayer[] = {T::Alive, T::NoUsedCorpse, T::OwnerIsPlayer, T::WithinOfCell};
constexpr Test kAiAttackers[] = {T::Alive, T::Unhindered, T::AttacksJob, T::TargetsFigure};
constexpr Test kReleaseTargeters[] = {T::NotFigure, T::Alive, T::Unhindered, T::TargetsFigure, T::FreeToRelease};
constexpr Test kEveryoneForgets[] = {T::Alive, T::HatesFigure};
constexpr Test kForgetNonEnemies[] = {T::Alive, T::Unhindered};
constexpr Test kFiguresWithin[] = {T::Alive, T::WithinOfCell};
constexpr Test kLearnUnitSpells[] = {T::Alive, T::HasUnitType};
constexpr Test kLearnHeroSpells[] = {T::Alive, T::HeroClass, T::HasHeroSlot};

// In the order of `Selection`.
constexpr std::array<Rule, kSelectionCount> kRules = {{
    {Over::Given, kFriendFilterCount, Until::End},
    {Over::Given, kFriendFilterAny, Until::First},
    {Over::Given, kAssist, Until::End},
    {Over::Given, kShift, Until::End},
    {Over::Given, kReinforcement, Until::End},
    {Over::Given, kIllusion, Until::End},
    {Over::Given, kChain, Until::First},
    {Over::Given, kEnemyGate, Until::End},
    {Over::All, kAiSpellChoice, Until::End},
    {Over::All, kAiNearOthers, Until::End},
    {Over::All, kAiNearPlayer, Until::End},
    {Over::All, kAiAttackers, Until::End},
    {Over::All, kReleaseTargeters, Until::End},
    {Over::All, kEveryoneForgets, Until::End},
    {Over::All, kForgetNonEnemies, Until::End},
    {Over::All, kFiguresWithin, Until::End},
    {Over::All, kLearnUnitSpells, Until::End},
    {Over::All, kLearnHeroSpells, Until::End},
}};

bool carries_line(const World& w, std::uint16_t id, std::uint16_t line) {
  const SpellTable& table = w.handlers.spell_table;
  const auto list = table.on_figure(id);
  return std::any_of(list.begin(), list.end(), [&](std::uint16_t slot) {
    const SpellSlot* s = table.get(slot);
    return s != nullptr && s->line == line;
  });
}

std::uint64_t squared_distance(Cell a, Cell b) {
  const std::uint64_t dx = a.x > b.x ? a.x - b.x : b.x - a.x;
  const std::uint64_t dy = a.y > b.y ? a.y - b.y : b.y - a.y;
  return dx * dx + dy * dy;
}

// One walk: the query, the figure it is made for (null when it does not
// exist) and the relations.
struct Walk {
  const World& w;
  const Query& q;
  const Figure* subject;
  const Relations* relations;

  bool passes(Test t, std::uint16_t id, const Figure* f) const {
    const std::uint32_t flags = f != nullptr ? f->flags : 0;
    switch (t) {
      case T::Alive:
        return f != nullptr && f->owner != kGone;
      case T::Unhindered:
        return (flags & 0xAu) == 0;
      case T::NoTowerCrew:
        return (flags & 0x2000Au) == 0;
      case T::NoUsedCorpse:
        return (flags & 0x8000000Au) == 0;
      case T::IllusionCopy:
        return (flags & 0x20000000u) != 0 && (flags & 0xAu) == 0;
      case T::ValidTarget:
        return f != nullptr && valid_spell_target(f->job.job, f->job.kind);
      case T::PartyClass:
        return f != nullptr && f->job.kind >= 9 && f->job.kind <= 12;
      case T::HeroClass:
        return f != nullptr && f->job.kind == 9;
      case T::LacksLine:
        return !carries_line(w, id, q.line);
      case T::LifeAtMost:
        return f != nullptr && f->stats[figure::kLife].current() <= std::int64_t{q.range};
      case T::NearFigure:
        return f != nullptr && subject != nullptr && path::octile(f->cell, subject->cell) < 10;
      case T::NotFigure:
        return id != q.figure;
      case T::FriendOfFigure:
        return relations != nullptr && relations->friends(q.figure, id);
      case T::SelfOrFriend:
        return id == q.figure || (relations != nullptr && relations->friends(q.figure, id));
      case T::ChainMode:
        switch (q.mode) {
          case 1:
            return relations != nullptr && !relations->enemies(q.figure, id);
          case 2:
            return relations != nullptr && relations->enemies(q.figure, id) && passes(T::ValidTarget, id, f);
          case 3:
            return true;
          default:
            return false;
        }
      case T::NotHit:
        return std::find(q.hit.begin(), q.hit.end(), id) == q.hit.end();
      case T::OwnerIsPlayer:
        return f != nullptr && f->owner == q.player;
      case T::OtherOwner:
        return f != nullptr && subject != nullptr && f->owner != subject->owner;
      case T::MasterIsFigure:
        return f != nullptr && f->master == q.figure;
      case T::WithinOfFigure:
        return f != nullptr && subject != nullptr && path::octile(f->cell, subject->cell) <= q.range;
      case T::WithinOfCell:
        return f != nullptr && path::octile(f->cell, q.cell) <= q.range;
      case T::SquareOfFigure:
        return f != nullptr && subject != nullptr &&
               squared_distance(f->cell, subject->cell) <= std::uint64_t{q.range} * q.range;
      case T::AttacksJob:
        return f != nullptr && (f->job.job == 7 || f->job.job == 43);
      case T::TargetsFigure:
        return f != nullptr && f->job.target_kind == figure::kTargetFigure && f->job.target == q.figure;
      case T::FreeToRelease:
        return f != nullptr && f->job.job != 13 && f->job.job != 14 && f->job.job != 42;
      case T::HatesFigure:
        return f != nullptr && std::any_of(f->hate.begin(), f->hate.end(),
                                           [&](const figure::HateEntry& e) { return e.attacker == q.figure; });
      case T::HasUnitType:
        return f != nullptr && f->unit != 0;
      case T::HasHeroSlot:
        return relations != nullptr && relations->hero_slot(id).has_value();
    }
    return false;
  }

  bool keeps(const Rule& r, std::uint16_t id, const Figure* f) const {
    return std::all_of(r.tests.begin(), r.tests.end(), [&](Test t) { return passes(t, id, f); });
  }
};

}  // namespace

const Rule& rule(Selection s) noexcept { return kRules[static_cast<std::size_t>(s)]; }

std::vector<std::uint16_t> walk(const World& w, Selection s, const Query& q, const Relations* relations) {
  const Rule& r = rule(s);
  const Walk walker{w, q, world::figure(w, q.figure), relations};
  std::vector<std::uint16_t> kept;
  const auto visit = [&](std::uint16_t id, const Figure* f) {
    if (!walker.keeps(r, id, f)) return true;
    kept.push_back(id);
    return r.until == Until::End;
  };
  if (r.over == Over::All) {
    for (const auto& [id, f] : w.figures) {
      if (!visit(id, &f)) break;
    }
  } else {
    for (const std::uint16_t id : q.figures) {
      if (!visit(id, world::figure(w, id))) break;
    }
  }
  return kept;
}

std::size_t friend_filter_count(const World& w, std::span<const std::uint16_t> figures, std::uint16_t line) {
  return walk(w, Selection::FriendFilterCount, Query{.figures = figures, .line = line}, nullptr).size();
}

bool friend_filter_any(const World& w, std::span<const std::uint16_t> figures, std::uint16_t caster,
                       std::uint32_t threshold) {
  const Query q{.figures = figures, .figure = caster, .range = threshold};
  return !walk(w, Selection::FriendFilterAny, q, nullptr).empty();
}

std::vector<std::uint16_t> assist(const World& w, std::span<const std::uint16_t> within, std::uint16_t hit,
                                  const Relations& relations) {
  return walk(w, Selection::Assist, Query{.figures = within, .figure = hit}, &relations);
}

std::vector<std::uint16_t> shift(const World& w, std::span<const std::uint16_t> figures, std::uint16_t caster,
                                 const Relations& relations) {
  return walk(w, Selection::Shift, Query{.figures = figures, .figure = caster}, &relations);
}

std::vector<std::uint16_t> reinforcement(const World& w, std::span<const std::uint16_t> figures,
                                         std::uint16_t player) {
  return walk(w, Selection::Reinforcement, Query{.figures = figures, .player = player}, nullptr);
}

std::vector<std::uint16_t> illusion(const World& w, std::span<const std::uint16_t> figures, std::uint16_t master) {
  return walk(w, Selection::Illusion, Query{.figures = figures, .figure = master}, nullptr);
}

std::optional<std::uint16_t> chain(const World& w, std::span<const std::uint16_t> figures, std::uint16_t source,
                                   std::span<const std::uint16_t> hit, std::uint8_t mode,
                                   const Relations& relations) {
  const Query q{.figures = figures, .figure = source, .hit = hit, .mode = mode};
  const auto kept = walk(w, Selection::Chain, q, &relations);
  if (kept.empty()) return std::nullopt;
  return kept.front();
}

std::size_t enemy_gate_count(const World& w, std::span<const std::uint16_t> figures, std::uint16_t figure,
                             std::uint32_t range, std::uint16_t line) {
  const Query q{.figures = figures, .figure = figure, .range = range, .line = line};
  return walk(w, Selection::EnemyGateCount, q, nullptr).size();
}

std::vector<std::uint16_t> ai_spell_choice(const World& w, std::uint16_t caster, std::uint32_t range,
                                           const Relations& relations) {
  return walk(w, Selection::AiSpellChoice, Query{.figure = caster, .range = range}, &relations);
}

std::size_t ai_near_others(const World& w, std::uint16_t figure, std::uint32_t range) {
  return walk(w, Selection::AiNearOthers, Query{.figure = figure, .range = range}, nullptr).size();
}

std::size_t ai_near_player(const World& w, std::uint16_t player, Cell cell, std::uint32_t range) {
  return walk(w, Selection::AiNearPlayer, Query{.player = player, .cell = cell, .range = range}, nullptr).size();
}

std::size_t ai_attackers(const World& w, std::uint16_t target) {
  return walk(w, Selection::AiAttackers, Query{.figure = target}, nullptr).size();
}

std::vector<std::uint16_t> release_targeters(const World& w, std::uint16_t target) {
  return walk(w, Selection::ReleaseTargeters, Query{.figure = target}, nullptr);
}

std::vector<std::uint16_t> everyone_forgets(const World& w, std::uint16_t target) {
  return walk(w, Selection::EveryoneForgets, Query{.figure = target}, nullptr);
}

std::vector<std::uint16_t> forget_non_enemies_of(const World& w) {
  return walk(w, Selection::ForgetNonEnemiesOf, Query{}, nullptr);
}

std::vector<Near> figures_within(const World& w, Cell centre, std::uint32_t radius) {
  std::vector<Near> out;
  for (const std::uint16_t id : walk(w, Selection::FiguresWithin, Query{.cell = centre, .range = radius}, nullptr)) {
    const Figure& f = w.figures.at(id);
    out.push_back(Near{static_cast<std::uint16_t>(f.cell.x / 8), static_cast<std::uint16_t>(f.cell.y / 8), id});
  }
  return out;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> learn_unit_spells(const World& w) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  for (const std::uint16_t id : walk(w, Selection::LearnUnitSpells, Query{}, nullptr))
    out.emplace_back(id, w.figures.at(id).unit);
  return out;
}

std::vector<std::pair<std::uint16_t, std::uint8_t>> learn_hero_spells(const World& w, const Relations& relations) {
  std::vector<std::pair<std::uint16_t, std::uint8_t>> out;
  for (const std::uint16_t id : walk(w, Selection::LearnHeroSpells, Query{}, &relations))
    out.emplace_back(id, *relations.hero_slot(id));
  return out;
}

std::vector<std::uint16_t> forget_friends_of(const Figure& f) {
  std::vector<std::uint16_t> out;
  for (const figure::HateEntry& e : f.hate) {
    if (e.attacker != 0) out.push_back(e.attacker);
  }
  return out;
}

std::vector<std::pair<Cell, std::uint32_t>> reinforcement_places(std::span<const std::pair<Cell, std::uint16_t>> entries,
                                                                 std::uint16_t key,
                                                                 std::span<const std::pair<Cell, std::uint32_t>> table) {
  std::vector<std::pair<Cell, std::uint32_t>> out;
  for (const auto& entry : entries) {
    if (entry.second != key) continue;
    const auto at = std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.first == entry.first; });
    out.emplace_back(entry.first, at == table.end() ? 0 : at->second);
  }
  return out;
}

std::vector<std::uint16_t> known_spell_items(std::span<const std::pair<std::uint16_t, std::uint8_t>> entries) {
  constexpr std::uint8_t kSpellBookPage = 9;
  std::vector<std::uint16_t> out;
  for (const auto& [item, page] : entries) {
    if (page == kSpellBookPage) out.push_back(item);
  }
  return out;
}

std::vector<std::uint16_t> sync_spell_bar(const SpellCatalog& catalog, std::span<const std::uint16_t> items) {
  std::vector<std::uint16_t> out;
  out.reserve(items.size());
  for (const std::uint16_t item : items) out.push_back(catalog.spell_of_item(item).value_or(0));
  return out;
}

std::vector<std::uint16_t> combat_spells(std::span<const std::uint16_t> spells) {
  std::vector<std::uint16_t> out;
  std::copy_if(spells.begin(), spells.end(), std::back_inserter(out), [](std::uint16_t s) { return s != 0; });
  return out;
}

std::vector<std::uint16_t> refresh(std::span<const std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> triples) {
  std::vector<std::uint16_t> out;
  out.reserve(triples.size());
  for (const auto& t : triples) out.push_back(std::get<0>(t));
  return out;
}

}  // namespace rw_game::spells::selections
