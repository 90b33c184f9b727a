#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "rw/game/spells/selections.hpp"
#include "rw/game/testkit/testkit.hpp"
#include "rw/game/world.hpp"

namespace sel = rw_game::spells::selections;
using rw_game::figure::Figure;
using rw_game::world::World;
using Ids = std::vector<std::uint16_t>;

namespace {

struct Placed {
  std::uint16_t id, owner, x, y;
  std::uint8_t cls;
  std::uint16_t job;
  std::uint32_t flags = 0;
  std::uint16_t unit = 0;
  std::uint16_t master = 0;
  std::uint16_t target = 0;  // a figure target when not 0
  std::uint16_t hates = 0;
  std::int16_t life_left = 100;
};

Figure make(const Placed& s) {
  Figure f;
  f.owner = s.owner;
  f.cell = {s.x, s.y};
  f.job.kind = s.cls;
  f.job.job = s.job;
  f.flags = s.flags;
  f.unit = s.unit;
  f.master = s.master;
  if (s.target != 0) {
    f.job.target_kind = rw_game::figure::kTargetFigure;
    f.job.target = s.target;
  }
  f.hate[3].attacker = s.hates;
  f.stats[rw_game::figure::kLife].base = 100;
  f.stats[rw_game::figure::kLife].spent = static_cast<std::int16_t>(100 - s.life_left);
  return f;
}

const Placed kFigures[] = {
    {1, 1, 10, 10, 10, 42},
    {2, 1, 12, 10, 9, 42, 0, 100, 0, 0, 0, 10},
    {3, 1, 20, 10, 11, 42, 0x8},
    {4, 0xFFFF, 10, 10, 9, 7, 0x20000000, 5, 1, 1, 1, 1},  // released: selectable by every other test
    {5, 2, 11, 11, 0, 7, 0, 200, 0, 1, 1},
    {6, 2, 10, 19, 0, 43, 0, 0, 0, 1, 0, 5},
    {7, 2, 10, 20, 6, 13, 0x20000, 0, 0, 1, 1, 5},
    {8, 1, 14, 14, 12, 42, 0x20000000, 0, 1},
    {9, 1, 11, 10, 9, 42, 0x80000000},
};
const Ids kAll = {1, 2, 3, 4, 5, 6, 7, 8, 9};

World world() {
  std::vector<std::string> rows(32, std::string(32, '.'));
  rw_game::testkit::WorldBuilder b(std::vector<std::string_view>(rows.begin(), rows.end()));
  for (const Placed& s : kFigures) b.figure(s.id, make(s));
  World w = b.build();
  w.handlers.spell_table.slots[1].line = 148;
  w.handlers.spell_table.link(2, 1);
  return w;
}

// Friends share an owner, enemies do not; heroes by a fixed table.
class SameOwner final : public sel::Relations {
 public:
  explicit SameOwner(const World& w) : w_(w) {}
  bool friends(std::uint16_t a, std::uint16_t b) const override { return owners(a, b) && owner(a) == owner(b); }
  bool enemies(std::uint16_t a, std::uint16_t b) const override { return owners(a, b) && owner(a) != owner(b); }
  std::optional<std::uint8_t> hero_slot(std::uint16_t f) const override {
    static const std::map<std::uint16_t, std::uint8_t> slots = {{2, 0}, {9, 1}, {4, 3}};
    auto it = slots.find(f);
    if (it == slots.end()) return std::nullopt;
    return it->second;
  }

 private:
  bool owners(std::uint16_t a, std::uint16_t b) const {
    return rw_game::world::figure(w_, a) != nullptr && rw_game::world::figure(w_, b) != nullptr;
  }
  std::uint16_t owner(std::uint16_t id) const { return rw_game::world::figure(w_, id)->owner; }
  const World& w_;
};

// Everybody is everybody's friend and enemy and a hero.
class Anything final : public sel::Relations {
 public:
  bool friends(std::uint16_t, std::uint16_t) const override { return true; }
  bool enemies(std::uint16_t, std::uint16_t) const override { return true; }
  std::optional<std::uint8_t> hero_slot(std::uint16_t) const override { return 0; }
};

}  // namespace

TEST(SpellSelections, ListSelections) {
  const World w = world();
  const SameOwner rel(w);
  EXPECT_EQ(sel::friend_filter_count(w, kAll, 148), 3u);  // 1, 8, 9
  EXPECT_EQ(sel::assist(w, Ids{9, 1, 8, 2, 5, 3, 4}, 2, rel), (Ids{9, 1, 8}));
  EXPECT_EQ(sel::shift(w, Ids{9, 1, 8, 2, 5, 3}, 1, rel), (Ids{9, 8, 2}));
  EXPECT_EQ(sel::reinforcement(w, kAll, 2), (Ids{5, 6}));
  EXPECT_EQ(sel::illusion(w, kAll, 1), (Ids{8}));
  EXPECT_EQ(sel::enemy_gate_count(w, kAll, 1, 3, 148), 3u);  // 1, 5, 9

  // Within distance 9 of the caster counts, 10 cells away does not.
  EXPECT_TRUE(sel::friend_filter_any(w, kAll, 1, 10));
  EXPECT_TRUE(sel::friend_filter_any(w, Ids{6}, 1, 5));
  EXPECT_FALSE(sel::friend_filter_any(w, Ids{7}, 1, 5));
  EXPECT_FALSE(sel::friend_filter_any(w, Ids{6}, 1, 4));  // more life left than the threshold
  EXPECT_FALSE(sel::friend_filter_any(w, Ids{6}, 99, 5));  // no caster

  struct Chain {
    Ids list;
    Ids hit;
    std::uint8_t mode;
    std::optional<std::uint16_t> want;
  };
  const Chain chains[] = {
      {{3, 5, 9, 6, 2}, {5}, 1, 9},
      {{3, 5, 9, 6, 2}, {5}, 2, 6},
      {{3, 5, 9, 6, 2}, {5}, 3, 9},
      {{3, 5, 9, 6, 2}, {9}, 3, 5},
      {{3, 5, 9, 6, 2}, {5}, 0, std::nullopt},
      {{3, 5, 4}, {5}, 3, std::nullopt},  // mode 3 still skips the dead, the hit and the released
      {{7, 6}, {}, 2, 6},                 // 7 is no valid spell target
  };
  for (const Chain& c : chains) EXPECT_EQ(sel::chain(w, c.list, 1, c.hit, c.mode, rel), c.want) << int{c.mode};
}

TEST(SpellSelections, SelectionsOverAllFigures) {
  const World w = world();
  const SameOwner rel(w);
  EXPECT_EQ(sel::ai_spell_choice(w, 1, 3, rel), (Ids{1, 2, 9}));
  EXPECT_EQ(sel::ai_spell_choice(w, 1, 1, rel), (Ids{1, 9}));
  EXPECT_EQ(sel::ai_near_others(w, 1, 10), 3u);  // 5, 6, 7
  EXPECT_EQ(sel::ai_near_others(w, 1, 9), 2u);
  EXPECT_EQ(sel::ai_near_player(w, 1, {10, 10}, 3), 2u);  // 1, 2
  EXPECT_EQ(sel::ai_attackers(w, 1), 2u);                  // 5, 6
  EXPECT_EQ(sel::release_targeters(w, 1), (Ids{5, 6}));
  EXPECT_EQ(sel::everyone_forgets(w, 1), (Ids{5, 7}));
  EXPECT_EQ(sel::forget_non_enemies_of(w), (Ids{1, 2, 5, 6, 7, 8, 9}));
  EXPECT_EQ(sel::figures_within(w, {10, 10}, 0), (std::vector<sel::Near>{{1, 1, 1}}));
  EXPECT_EQ(sel::figures_within(w, {10, 10}, 2),
            (std::vector<sel::Near>{{1, 1, 1}, {1, 1, 2}, {1, 1, 5}, {1, 1, 9}}));
  EXPECT_EQ(sel::figures_within(w, {16, 16}, 3), (std::vector<sel::Near>{{1, 1, 8}}));
  using Pairs16 = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
  using Pairs8 = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
  EXPECT_EQ(sel::learn_unit_spells(w), (Pairs16{{2, 100}, {5, 200}}));
  EXPECT_EQ(sel::learn_hero_spells(w, rel), (Pairs8{{2, 0}, {9, 1}}));
}

TEST(SpellSelections, AReleasedFigureIsNeverSelected) {
  const World w = world();
  const Anything rel;
  for (std::size_t s = 0; s < sel::kSelectionCount; ++s) {
    const auto selection = static_cast<sel::Selection>(s);
    for (const std::uint8_t mode : {1, 2, 3}) {
      const sel::Query q{.figures = kAll, .figure = 1, .player = 0xFFFF, .cell = {10, 10}, .range = 100,
                            .line = 999, .mode = mode};
      const Ids kept = sel::walk(w, selection, q, &rel);
      EXPECT_EQ(std::count(kept.begin(), kept.end(), 4), 0) << "selection " << s;
    }
  }
}

TEST(SpellSelections, ListsThatAreNotFigures) {
  Figure f;
  f.hate[1].attacker = 3;
  f.hate[4].attacker = 5;
  f.hate[9].attacker = 3;
  EXPECT_EQ(sel::forget_friends_of(f), (Ids{3, 5, 3}));

  using rw_view::vocab::Cell;
  const std::pair<Cell, std::uint16_t> entries[] = {{{1, 1}, 7}, {{2, 2}, 8}, {{3, 3}, 7}};
  const std::pair<Cell, std::uint32_t> table[] = {{{3, 3}, 30}, {{1, 1}, 10}, {{3, 3}, 31}};
  EXPECT_EQ(sel::reinforcement_places(entries, 7, table),
            (std::vector<std::pair<Cell, std::uint32_t>>{{{1, 1}, 10}, {{3, 3}, 30}}));
  EXPECT_EQ(sel::reinforcement_places(entries, 8, table),
            (std::vector<std::pair<Cell, std::uint32_t>>{{{2, 2}, 0}}));

  const std::pair<std::uint16_t, std::uint8_t> inventory[] = {{100, 9}, {101, 8}, {102, 9}, {103, 0}};
  EXPECT_EQ(sel::known_spell_items(inventory), (Ids{100, 102}));

  rw_game::spells::SpellCatalog catalog;
  catalog.item_spells = {{100, 14}};
  catalog.inherited_item_spells = {{102, 15}};
  EXPECT_EQ(sel::sync_spell_bar(catalog, Ids{102, 0, 100, 7}), (Ids{15, 0, 14, 0}));
  EXPECT_EQ(sel::combat_spells(Ids{0, 4, 0, 0, 9}), (Ids{4, 9}));
  const std::tuple<std::uint16_t, std::uint16_t, std::uint16_t> triples[] = {{4, 1, 2}, {6, 0, 0}};
  EXPECT_EQ(sel::refresh(triples), (Ids{4, 6}));
}
