// The figure selections of the spell code: which figures a handler, the
// creature spell choice or the spell bookkeeping pick, by which tests, and in
// which order. Every rule is one row of data (the figures it walks, its tests
// in order, what it yields) read by one walker. Selections over all figures
// walk the world's figures in ascending id; selections over a given list keep
// its order. None draws from the random source.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "rw/view/vocab.hpp"

namespace rw_game::world {
struct World;
}
namespace rw_game::figure {
struct Figure;
}

namespace rw_game::spells {
struct SpellCatalog;
}

namespace rw_game::spells::selections {

using rw_view::vocab::Cell;

// What other modules answer about figures: the relation between two (a the
// figure a selection is made for, b the candidate), and a hero's slot.
class Relations {
 public:
  virtual ~Relations() = default;
  virtual bool friends(std::uint16_t a, std::uint16_t b) const = 0;
  virtual bool enemies(std::uint16_t a, std::uint16_t b) const = 0;
  virtual std::optional<std::uint8_t> hero_slot(std::uint16_t figure) const = 0;
};

// The tests a rule applies to each candidate, in its order. "The figure" is
// the query's figure (the caster, hit figure, source, master or target).
enum class Test : std::uint8_t {
  Alive,             // in the figure map and its owner is not 0xFFFF
  Unhindered,        // flag word without 0x2 and 0x8
  NoTowerCrew,       // flag word without 0x2000A
  NoUsedCorpse,      // flag word without 0x8000000A
  IllusionCopy,      // flag word with 0x20000000, without 0x2 and 0x8
  ValidTarget,       // valid_spell_target(job, class byte)
  PartyClass,        // class byte 9 to 12
  HeroClass,         // class byte 9
  LacksLine,         // carries no slot of the query's line
  LifeAtMost,        // current life at most the query's range
  NearFigure,        // cell distance to the figure below 10
  NotFigure,         // not the figure itself
  FriendOfFigure,    // friends(figure, candidate)
  SelfOrFriend,      // the figure itself, or friends(figure, candidate)
  ChainMode,         // mode 1 not enemies(figure, c); 2 enemies and a valid target; 3 anyone; else none
  NotHit,            // not in the query's list of figures already hit
  OwnerIsPlayer,     // owner equals the query's player
  OtherOwner,        // owner differs from the figure's owner
  MasterIsFigure,    // master equals the figure
  WithinOfFigure,    // cell distance to the figure at most the range
  WithinOfCell,      // cell distance to the query's cell at most the range
  SquareOfFigure,    // dx² + dy² to the figure at most range²
  AttacksJob,        // job 7 or 43
  TargetsFigure,     // current target kind 1 with the figure
  FreeToRelease,     // job not 13, 14 or 42
  HatesFigure,       // the figure is in its hate list
  HasUnitType,       // unit type not 0
  HasHeroSlot,       // Relations::hero_slot answers one
};

// Which figures a rule walks, and when it stops.
enum class Over : std::uint8_t { Given, All };
enum class Until : std::uint8_t { End, First };

struct Rule {
  Over over = Over::All;
  std::span<const Test> tests;
  Until until = Until::End;
};

enum class Selection : std::uint8_t {
  FriendFilterCount,
  FriendFilterAny,
  Assist,
  Shift,
  Reinforcement,
  Illusion,
  Chain,
  EnemyGateCount,
  AiSpellChoice,
  AiNearOthers,
  AiNearPlayer,
  AiAttackers,
  ReleaseTargeters,
  EveryoneForgets,
  ForgetNonEnemiesOf,
  FiguresWithin,
  LearnUnitSpells,
  LearnHeroSpells,
};
inline constexpr std::size_t kSelectionCount = 18;

const Rule& rule(Selection s) noexcept;

// What a selection is asked about; each rule reads the members its tests name.
struct Query {
  std::span<const std::uint16_t> figures;  // the list of a rule over a given list
  std::uint16_t figure = 0;
  std::uint16_t player = 0;
  Cell cell;
  std::uint32_t range = 0;  // a radius, a range or a life threshold
  std::uint16_t line = 0;
  std::span<const std::uint16_t> hit;
  std::uint8_t mode = 0;
};

// The ids the rule keeps, in its order (at most one for a rule that stops at
// the first). `relations` may be null for rules without relation tests; a
// relation test then keeps nobody.
std::vector<std::uint16_t> walk(const world::World& w, Selection s, const Query& q, const Relations* relations);

// ---- the selections by their callers ----

// Party figures of the list that are alive, unhindered and lack the line.
std::size_t friend_filter_count(const world::World& w, std::span<const std::uint16_t> figures, std::uint16_t line);
// Whether a figure of the list exists with at most `threshold` life within distance 9 of the caster.
bool friend_filter_any(const world::World& w, std::span<const std::uint16_t> figures, std::uint16_t caster,
                       std::uint32_t threshold);
std::vector<std::uint16_t> assist(const world::World& w, std::span<const std::uint16_t> within, std::uint16_t hit,
                                  const Relations& relations);
std::vector<std::uint16_t> shift(const world::World& w, std::span<const std::uint16_t> figures, std::uint16_t caster,
                                 const Relations& relations);
std::vector<std::uint16_t> reinforcement(const world::World& w, std::span<const std::uint16_t> figures,
                                         std::uint16_t player);
std::vector<std::uint16_t> illusion(const world::World& w, std::span<const std::uint16_t> figures,
                                    std::uint16_t master);
std::optional<std::uint16_t> chain(const world::World& w, std::span<const std::uint16_t> figures,
                                   std::uint16_t source, std::span<const std::uint16_t> hit, std::uint8_t mode,
                                   const Relations& relations);
std::size_t enemy_gate_count(const world::World& w, std::span<const std::uint16_t> figures, std::uint16_t figure,
                             std::uint32_t range, std::uint16_t line);
std::vector<std::uint16_t> ai_spell_choice(const world::World& w, std::uint16_t caster, std::uint32_t range,
                                           const Relations& relations);
std::size_t ai_near_others(const world::World& w, std::uint16_t figure, std::uint32_t range);
std::size_t ai_near_player(const world::World& w, std::uint16_t player, Cell cell, std::uint32_t range);
std::size_t ai_attackers(const world::World& w, std::uint16_t target);
std::vector<std::uint16_t> release_targeters(const world::World& w, std::uint16_t target);
std::vector<std::uint16_t> everyone_forgets(const world::World& w, std::uint16_t target);
std::vector<std::uint16_t> forget_non_enemies_of(const world::World& w);

// A figure near a centre: its cell in blocks of 8 and its id.
struct Near {
  std::uint16_t bx = 0;
  std::uint16_t by = 0;
  std::uint16_t id = 0;
  bool operator==(const Near&) const = default;
};
std::vector<Near> figures_within(const world::World& w, Cell centre, std::uint32_t radius);

// (figure, unit type) of every living figure with a unit type.
std::vector<std::pair<std::uint16_t, std::uint16_t>> learn_unit_spells(const world::World& w);
// (figure, hero slot) of every living hero figure with a hero slot.
std::vector<std::pair<std::uint16_t, std::uint8_t>> learn_hero_spells(const world::World& w,
                                                                        const Relations& relations);

// ---- selections over lists that are not figures ----

// The non-zero ids of a figure's hate list, in list order.
std::vector<std::uint16_t> forget_friends_of(const figure::Figure& f);
// Entries (cell, key) of the key, each with the value the table holds for its cell (0 when none).
std::vector<std::pair<Cell, std::uint32_t>> reinforcement_places(std::span<const std::pair<Cell, std::uint16_t>> entries,
                                                                 std::uint16_t key,
                                                                 std::span<const std::pair<Cell, std::uint32_t>> table);
// The items of inventory entries (item, effective page) that stand on the spell book page 9.
std::vector<std::uint16_t> known_spell_items(std::span<const std::pair<std::uint16_t, std::uint8_t>> entries);
// Each item's spell, 0 for an item that carries none; as long as the list.
std::vector<std::uint16_t> sync_spell_bar(const SpellCatalog& catalog, std::span<const std::uint16_t> items);
// The non-zero spells.
std::vector<std::uint16_t> combat_spells(std::span<const std::uint16_t> spells);
// The first member of each triple.
std::vector<std::uint16_t> refresh(std::span<const std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> triples);

}  // namespace rw_game::spells::selections
