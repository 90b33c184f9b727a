#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "rw/game/probe.hpp"
#include "rw/game/script_host.hpp"
#include "rw/game/step.hpp"
#include "rw/game/step_world.hpp"
#include "rw/game/testkit/testkit.hpp"

namespace script_host = rw_game::script_host;
using rw_game::figure::Figure;
using rw_game::world::World;
using rw_lua::Value;

namespace {

// A figure whose stat i has base 100 + i; mana 50 + 10 bonus at +10 %
// (effective 66) with `mana_used` used; life with damage taken.
Figure stat_figure(std::int16_t mana_used) {
  Figure f;
  for (std::size_t i = 0; i < f.stats.size(); ++i) f.stats[i].base = static_cast<std::int16_t>(100 + i);
  f.stats[rw_game::figure::kLife].spent = 30;
  f.stats[rw_game::figure::kMana] = {50, 10, mana_used, 10, 0};
  return f;
}

World stat_world() {
  return rw_game::testkit::WorldBuilder({"....", "....", "....", "...."})
      .figure(1, stat_figure(20))
      .figure(2, stat_figure(80))
      .figure(3, stat_figure(-5))
      .build();
}

World spell_world() {
  World w = stat_world();
  rw_game::spells::SpellRow row;
  row.spell = 12;
  row.line = 34;
  row.mana = 56;
  row.min_range = 2;
  row.max_range = 9;
  row.cast_time = 7;
  for (std::uint32_t i = 0; i < 10; ++i) row.params[i] = 4000000000u + i;
  rw_game::spells::SpellCatalog catalog;
  catalog.rows[12] = row;
  w.handlers.spell_catalog = std::make_shared<const rw_game::spells::SpellCatalog>(std::move(catalog));
  return w;
}

// Makes `w` the current world while it lives.
struct Current {
  rw_game::script_events::StepGuard guard;
  explicit Current(World& w) { rw_game::script_events::set_step_world(w); }
};

TEST(ScriptHost, FigureAttributeReadsBaseValuesAndCurrentMana) {
  World w = stat_world();
  Current current(w);
  struct Case {
    std::int32_t index;
    std::uint16_t figure;
    std::optional<std::int32_t> want;
  };
  const std::vector<Case> cases = {
      {0, 1, 100},           // armour: base
      {4, 1, 104},           // life: base, not what is left of it
      {16, 1, 116},          // the last stat
      {6, 1, 46},            // mana: 66 - 20
      {6, 2, 0},             // more used than there is
      {6, 3, 71},            // a negative used part adds
      {-1, 1, std::nullopt}, // no attribute
      {-2, 1, std::nullopt},
      {17, 1, std::nullopt},
      {0, 9, std::nullopt},  // no such figure
      {6, 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(script_host::figure_attribute(c.index, c.figure), c.want) << "index " << c.index << " figure " << c.figure;
}

TEST(ScriptHost, SpellDescriptionBuildsTheRowTable) {
  World w = spell_world();
  Current current(w);
  const std::optional<Value> got = script_host::spell_description(12);
  ASSERT_TRUE(got.has_value());
  ASSERT_TRUE(got->is_table());
  const auto t = got->table();
  EXPECT_EQ(t->size(), 6u);
  EXPECT_EQ(t->raw_get_str("spell").as_number(), 12.0);
  EXPECT_EQ(t->raw_get_str("line").as_number(), 34.0);
  EXPECT_EQ(t->raw_get_str("mana").as_number(), 56.0);
  EXPECT_EQ(t->raw_get_str("min_range").as_number(), 2.0);
  EXPECT_EQ(t->raw_get_str("max_range").as_number(), 9.0);
  const Value params = t->raw_get_str("params");
  ASSERT_TRUE(params.is_table());
  EXPECT_EQ(params.table()->size(), 10u);
  for (std::int64_t k = 0; k < 10; ++k)
    EXPECT_EQ(params.table()->raw_get_int(k).as_number(), 4000000000.0 + static_cast<double>(k)) << "key " << k;
  EXPECT_TRUE(params.table()->raw_get_int(10).is_nil());

  const std::optional<Value> missing = script_host::spell_description(13);
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->is_nil());
}

TEST(ScriptHost, OutsideAStepNothingIsAnswered) {
  World w = spell_world();
  EXPECT_EQ(script_host::figure_attribute(0, 1), std::nullopt);
  EXPECT_FALSE(script_host::spell_description(12).has_value());
  { Current current(w); }
  EXPECT_EQ(script_host::figure_attribute(0, 1), std::nullopt);
  EXPECT_FALSE(script_host::spell_description(12).has_value());
}

TEST(ScriptHost, CallbacksReachTheWorldDuringAStep) {
  World w = spell_world();
  std::vector<std::optional<std::int32_t>> reads;
  std::vector<bool> described;
  rw_game::probe::set_hook([&](rw_game::probe::Stage, bool start) {
    if (!start) return;
    reads.push_back(script_host::figure_attribute(6, 1));
    described.push_back(script_host::spell_description(12).has_value());
  });
  rw_game::world::step(w, nullptr);
  rw_game::probe::set_hook(std::nullopt);
  ASSERT_FALSE(reads.empty());
  for (const auto& r : reads) EXPECT_EQ(r, 46);
  for (bool d : described) EXPECT_TRUE(d);
  EXPECT_EQ(script_host::figure_attribute(6, 1), std::nullopt);
}

}  // namespace
