#include <gtest/gtest.h>

#include <vector>

#include "rw/game/effects.hpp"
#include "rw/game/spells.hpp"
#include "rw/game/spells/kinds.hpp"
#include "rw/game/spells/rules.hpp"
#include "rw/game/step.hpp"
#include "rw/game/testkit/testkit.hpp"
#include "rw/game/world.hpp"

using rw_game::world::World;

namespace {

World twin() {
  return rw_game::testkit::WorldBuilder({"........", "........", "........", "........", "........", "........",
                                         "........", "........"})
      .figure(1, 1, 1, 1)
      .figure(2, 5, 5, 2)
      .figure(3, 6, 2, 0)
      .build();
}

// One tick of the world, then the spell table and the effects driven through
// their operations in a fixed pattern that draws from the world's generator.
void spell_step(World& w) {
  rw_game::world::step(w, nullptr);
  namespace spells = rw_game::spells;
  namespace fx = rw_game::effects;
  auto& table = w.handlers.spell_table;
  const std::uint64_t t = w.tick;
  const auto slot_id = static_cast<std::uint16_t>(1 + t % 40);
  const auto figure = static_cast<std::uint16_t>(1 + t % 3);

  if (t % 3 == 0) {
    spells::SpellSlot s;
    s.index = slot_id;
    s.spell = static_cast<std::uint16_t>(t % 7);
    s.line = static_cast<std::uint16_t>(148 + t % 5);
    s.job = spells::spell_job(s.line);
    s.target = spells::SpellTarget{spells::kTargetFigure, figure, 0, 0};
    s.xdata[static_cast<std::uint8_t>(t % 11)] = static_cast<std::uint32_t>(t);
    table.slots[slot_id] = s;
    table.max_used = std::max(table.max_used, slot_id);
    table.link(figure, slot_id);
  }
  if (t % 5 == 0) table.unlink(figure, static_cast<std::uint16_t>(1 + (t / 5) % 40));
  if (t % 4 == 0) {
    spells::Delivery d;
    d.due = t + w.rng.draw(20);
    d.payload = t % 8 == 0 ? spells::Payload{spells::payload::Physical{7}} : spells::Payload{spells::payload::SubSpell{3}};
    table.deliveries.push_back(d);
    table.building_hits.push_back(spells::BuildingHit{t + 3, figure, 1, 9});
  }
  table.take_landing(t);
  if (t % 7 == 0) {
    fx::VisualEffect e;
    e.kind = static_cast<std::uint16_t>(t % 40);
    e.slot = slot_id;
    e.source = fx::effect_end::Figure{figure};
    e.target = fx::effect_end::CellEnd{{static_cast<std::uint16_t>(t % 8), 3}};
    e.start = t;
    e.length = static_cast<std::uint32_t>(t % 3 == 0 ? 0 : 15);
    w.effects.add(e);
  }
  if (t % 11 == 0) w.effects.stop_slot(slot_id, t);
  if (spells::magic::dispel_bands(w.rng, {2, 4, 6}, static_cast<std::uint32_t>(t % 8))) {
    w.effects.stop_kind_at_cell(static_cast<std::uint16_t>(t % 40), static_cast<std::uint16_t>(t % 8), 3, t);
  }
  w.effects.step(t, [&](std::uint16_t id) {
    const auto* f = rw_game::world::figure(w, id);
    return f == nullptr || f->owner == rw_game::figure::kOwnerNone || (id == 3 && t > 250);
  });
  if (t == 300) {
    std::vector<spells::SlotImage> slots(table.slots.begin(), table.slots.end());
    std::vector<spells::ListImage> lists(table.lists.begin(), table.lists.end());
    table.restore_slots(table.max_used, slots, lists);
    std::vector<fx::EffectImage> effects(w.effects.records.begin(), w.effects.records.end());
    w.effects.restore(effects, w.effects.next);
  }
}

}  // namespace

TEST(SpellDeterminism, TwinWorldsAgreeOverFiveHundredTicks) {
  World a = twin(), b = twin();
  EXPECT_EQ(rw_game::testkit::run_twins(a, b, spell_step, 500), std::nullopt);
  EXPECT_FALSE(a.handlers.spell_table.slots.empty());
  EXPECT_FALSE(a.effects.records.empty());

  // The sections see the spell state: a change on one side only shows at its tick.
  struct Case {
    std::uint64_t tick;
    void (*change)(World&);
    const char* section;
  };
  const Case cases[] = {
      {40, [](World& w) { w.handlers.spell_table.slots[1].to_do = 9; }, "spells"},
      {60, [](World& w) { w.effects.records[9999] = {}; }, "effects"},
  };
  for (const Case& k : cases) {
    World c = twin(), d = twin();
    const auto step = [&](World& w) {
      spell_step(w);
      if (&w == &c && w.tick == k.tick) k.change(w);
    };
    const auto diverged = rw_game::testkit::run_twins(c, d, step, 100);
    ASSERT_TRUE(diverged) << k.section;
    EXPECT_EQ(diverged->tick, k.tick);
    EXPECT_EQ(diverged->section, k.section);
  }
}
