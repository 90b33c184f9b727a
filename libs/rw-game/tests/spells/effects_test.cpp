#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "rw/game/effects.hpp"

namespace fx = rw_game::effects;
using fx::VisualEffect;
using fx::VisualEffects;

namespace {

VisualEffect effect(std::uint16_t kind, std::uint64_t start, std::uint32_t length, fx::EffectEnd source = {},
                    fx::EffectEnd target = {}, std::uint16_t slot = 0) {
  VisualEffect e;
  e.kind = kind;
  e.start = start;
  e.length = length;
  e.source = source;
  e.target = target;
  e.slot = slot;
  return e;
}

std::vector<std::uint32_t> ids_of(const VisualEffects& s) {
  std::vector<std::uint32_t> out;
  for (const auto& [id, e] : s.records) out.push_back(id);
  return out;
}

const auto kNobodyEnds = [](std::uint16_t) { return false; };

}  // namespace

TEST(VisualEffects, AddStopAndStopBySlotOrCell) {
  VisualEffects s;
  EXPECT_EQ(s.add(effect(1, 0, 0)), 1u);
  EXPECT_EQ(s.add(effect(2, 0, 0, {}, {}, 7)), 2u);
  EXPECT_EQ(s.add(effect(3, 0, 0, fx::effect_end::CellEnd{{4, 5}}, {}, 0)), 3u);
  EXPECT_EQ(s.add(effect(3, 0, 0, {}, fx::effect_end::CellEnd{{4, 5}}, 7)), 4u);
  EXPECT_EQ(s.add(effect(3, 0, 0, fx::effect_end::CellEnd{{5, 4}})), 5u);

  s.stop(1, 10);
  s.stop(1, 20);  // keeps the first stop
  s.stop(99, 20);
  EXPECT_EQ(s.records.at(1).stopped, 10u);

  s.stop_slot(0, 30);  // nothing, even for records of slot 0
  for (const std::uint32_t id : {3u, 5u}) EXPECT_FALSE(s.records.at(id).stopped) << id;
  s.stop_slot(7, 30);
  EXPECT_EQ(s.records.at(2).stopped, 30u);
  EXPECT_EQ(s.records.at(4).stopped, 30u);

  s.stop_kind_at_cell(3, 4, 5, 40);
  EXPECT_EQ(s.records.at(3).stopped, 40u);
  EXPECT_EQ(s.records.at(4).stopped, 30u);  // already stopped
  EXPECT_FALSE(s.records.at(5).stopped);    // another cell
  s.stop_kind_at_cell(2, 5, 4, 40);         // another kind
  EXPECT_FALSE(s.records.at(5).stopped);

  // The counter wraps and a record under the new id is replaced.
  s.next = 0xFFFFFFFF;
  EXPECT_EQ(s.add(effect(8, 0, 0)), 0u);
  EXPECT_EQ(s.add(effect(9, 0, 0)), 1u);
  EXPECT_EQ(s.records.at(1).kind, 9);
  EXPECT_FALSE(s.records.at(1).stopped);
}

TEST(VisualEffects, StepRemovesRunOutAndFadedEffects) {
  VisualEffects s;
  s.add(effect(1, 100, 10));  // 1: ends at 110
  s.add(effect(1, 100, 0));   // 2: until stopped
  s.add(effect(1, 100, 0));   // 3
  s.stop(3, 105);
  for (std::uint64_t tick = 100; tick < 110; ++tick) {
    s.step(tick, kNobodyEnds);
    EXPECT_EQ(ids_of(s), (std::vector<std::uint32_t>{1, 2, 3})) << tick;
  }
  s.step(110, kNobodyEnds);
  EXPECT_EQ(ids_of(s), (std::vector<std::uint32_t>{2, 3}));
  s.step(134, kNobodyEnds);
  EXPECT_EQ(ids_of(s), (std::vector<std::uint32_t>{2, 3}));
  s.step(135, kNobodyEnds);  // 30 ticks after its stop
  EXPECT_EQ(ids_of(s), (std::vector<std::uint32_t>{2}));
  s.step(1'000'000, kNobodyEnds);
  EXPECT_EQ(ids_of(s), (std::vector<std::uint32_t>{2}));

  // Ticks near the end of time do not wrap into the past.
  VisualEffects late;
  late.add(effect(1, 0xFFFFFFFFFFFFFFF0ull, 0x100));
  late.step(0xFFFFFFFFFFFFFFF1ull, kNobodyEnds);
  EXPECT_EQ(late.records.size(), 1u);
}

TEST(VisualEffects, FigureEndsStopTheirEffects) {
  VisualEffects s;
  s.add(effect(1, 0, 0, fx::effect_end::Figure{1}, fx::effect_end::Figure{2}));  // a beam from 1 to 2
  s.add(effect(1, 0, 0, fx::effect_end::Figure{3}, fx::effect_end::Figure{1}));
  s.add(effect(1, 0, 0, fx::effect_end::Object{2}, fx::effect_end::CellEnd{{2, 2}}));
  std::set<std::uint16_t> gone;
  const auto ends = [&](std::uint16_t id) { return gone.contains(id); };

  s.step(50, ends);
  for (const auto& [id, e] : s.records) EXPECT_FALSE(e.stopped) << id;

  gone = {2};  // the beam's target dies
  s.step(60, ends);
  EXPECT_EQ(s.records.at(1).stopped, 60u);
  EXPECT_FALSE(s.records.at(2).stopped);
  EXPECT_FALSE(s.records.at(3).stopped);  // an object and a cell are no figures

  // Its alpha falls from 1 to 0 over the 30 ticks; it is gone at the 30th.
  const VisualEffect beam = s.records.at(1);
  EXPECT_EQ(beam.alpha(59.5), 1.0f);
  EXPECT_EQ(beam.alpha(60.0), 1.0f);
  EXPECT_FLOAT_EQ(beam.alpha(67.5), 0.75f);
  EXPECT_FLOAT_EQ(beam.alpha(75.0), 0.5f);
  EXPECT_EQ(beam.alpha(90.0), 0.0f);
  EXPECT_EQ(beam.alpha(500.0), 0.0f);
  EXPECT_EQ(s.records.at(2).alpha(1e9), 1.0f);  // not stopped
  s.step(89, ends);
  EXPECT_TRUE(s.records.contains(1));
  s.step(90, ends);
  EXPECT_FALSE(s.records.contains(1));

  gone = {3, 1};  // a source that goes stops the effect too
  s.step(91, ends);
  EXPECT_EQ(s.records.at(2).stopped, 91u);
}

TEST(VisualEffects, RestoreReplacesTheStoreAndRaisesTheCounter) {
  VisualEffects s;
  s.add(effect(1, 0, 0));
  s.add(effect(1, 0, 0));
  const std::vector<fx::EffectImage> images = {{9, effect(4, 0, 0)}, {3, effect(5, 0, 0)}, {9, effect(6, 0, 0)}};
  s.restore(images, 5);
  EXPECT_EQ(ids_of(s), (std::vector<std::uint32_t>{3, 9}));
  EXPECT_EQ(s.records.at(9).kind, 6);  // the later record of an id
  EXPECT_EQ(s.add(effect(7, 0, 0)), 10u);

  s.restore({}, 40);
  EXPECT_TRUE(s.records.empty());
  EXPECT_EQ(s.next, 40u);
  s.restore(std::vector<fx::EffectImage>{{2, effect(1, 0, 0)}}, 70);
  EXPECT_EQ(s.next, 70u);
}
