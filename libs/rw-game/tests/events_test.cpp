#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/events.hpp"

namespace se = rw_game::script_events;
using namespace se::sim_event;

namespace {

// Answers every question with a fixed answer and remembers what it was asked.
class FixedHook : public se::EventHook {
 public:
  FixedHook(std::uint64_t mask, se::HookAnswer answer) : mask_(mask), answer_(answer) {}
  std::uint64_t before_mask() const override { return mask_; }
  se::HookAnswer before(const se::HookEvent& event) override {
    asked.push_back(event.kind);
    return answer_;
  }
  std::vector<std::uint8_t> asked;

 private:
  std::uint64_t mask_;
  se::HookAnswer answer_;
};

constexpr std::uint64_t kAll = ~std::uint64_t{0};

std::vector<std::string> texts(const se::ScriptEvents& e) {
  std::vector<std::string> out;
  for (const auto& ev : e.events) out.push_back(rw_core::debug::to_debug(ev));
  return out;
}

}  // namespace

TEST(ScriptEvents, RecordOnlyWhatTheBusListensFor) {
  se::ScriptEvents e;
  auto hook = std::make_shared<FixedHook>(kAll, se::HookAnswer{.value = 99});
  se::install(e, hook);
  EXPECT_EQ(e.hook_mask, kAll);
  // Nothing listened for: nothing recorded, but the hook is still asked.
  EXPECT_EQ(se::enchant_chance(e, 1, 2, 3, 4, 50), 99);
  EXPECT_TRUE(e.events.empty());
  EXPECT_EQ(hook->asked, (std::vector<std::uint8_t>{11}));

  e.listen_mask = (1u << 15) | (std::uint64_t{1} << 27);
  se::record(e, WorkerLeave{1, 2, 3});
  se::record(e, WorkerEnter{1, 2, 3, false});  // code 14: not listened for
  se::record(e, HitPhase{2, 1, 2, 3, se::Blow::Ranged});
  se::record(e, HitPhase{1, 1, 2, 3, se::Blow::Ranged});
  EXPECT_EQ(texts(e), (std::vector<std::string>{"WorkerLeave { building: 1, figure: 2, player: 3 }",
                                                "HitPhase { phase: 2, attacker: 1, target: 2, damage: 3, blow: Ranged }"}));
  se::install(e, nullptr);
  EXPECT_EQ(e.hook_mask, 0u);
}

TEST(ScriptEvents, MeleeHitRunsFourPhases) {
  se::ScriptEvents e;
  e.listen_mask = kAll;
  // The hook answers only the third phase (code 28) and the melee hit (code 8).
  auto hook = std::make_shared<FixedHook>((1u << 8) | (1u << 28), se::HookAnswer{.value = 7});
  se::install(e, hook);
  EXPECT_EQ(se::melee_hit(e, 1, 2, 40, true), 7);
  EXPECT_EQ(hook->asked, (std::vector<std::uint8_t>{3, 9}));
  ASSERT_EQ(e.events.size(), 5u);
  EXPECT_EQ(std::get<MeleeHit>(e.events[0]), (MeleeHit{1, 2, 7, true}));
  std::vector<std::uint16_t> phase_damage;
  for (std::size_t i = 1; i < 5; ++i) phase_damage.push_back(std::get<HitPhase>(e.events[i]).damage);
  EXPECT_EQ(phase_damage, (std::vector<std::uint16_t>{7, 7, 7, 7}));
}

TEST(ScriptEvents, RangedHitCancelledRunsNoPhases) {
  se::ScriptEvents e;
  e.listen_mask = kAll;
  se::install(e, std::make_shared<FixedHook>(1u << 9, se::HookAnswer{.cancel = true}));
  EXPECT_EQ(se::ranged_hit(e, 1, 2, 30), (std::pair<bool, std::uint16_t>{false, 30}));
  EXPECT_EQ(texts(e), (std::vector<std::string>{"RangedHit { attacker: 1, target: 2, damage: 0, landed: false }"}));

  se::ScriptEvents plain;
  plain.listen_mask = kAll;
  EXPECT_EQ(se::ranged_hit(plain, 1, 2, 30), (std::pair<bool, std::uint16_t>{true, 30}));
  EXPECT_EQ(plain.events.size(), 6u);  // the hit, four phases, the physical effect
  EXPECT_EQ(std::get<PhysEffect>(plain.events.back()), (PhysEffect{1, 2, 30}));
}

TEST(ScriptEvents, AnswersReplaceValues) {
  se::ScriptEvents e;
  e.listen_mask = kAll;
  e.roll = 77;
  se::install(e, std::make_shared<FixedHook>(kAll, se::HookAnswer{.value = 5, .verdict = 2, .cancel = true,
                                                                  .hit = false, .ends = false}));
  const se::HookAnswer a = se::attack(e, 1, 2, 0, 60, 12, true);
  EXPECT_EQ(a.value, std::optional<std::uint16_t>(5));
  EXPECT_EQ(std::get<Attack>(e.events.back()), (Attack{1, 2, 0, 60, 5, false, 77}));
  EXPECT_EQ(e.roll, 0);
  EXPECT_EQ(se::refresh(e, 1, 2, 3, 4, {{5, 6, 7}}, 0, 1), 2);
  EXPECT_EQ(std::get<Refresh>(e.events.back()).older, (std::vector<SlotSpell>{{5, 6, 7}}));
  EXPECT_TRUE(se::aura_apply(e, 1, 2, 3, 4, 5, 600));
  EXPECT_FALSE(se::dispel(e, 1, 2, 3, 4, true, true));
  EXPECT_TRUE(se::worker_enter(e, 1, 2, 3));
  EXPECT_EQ(rw_core::debug::to_debug(e.events[0]), "Attack { attacker: 1, target: 2, blow: 0, chance: 60, raw: 5, hit: false, roll: 77 }");

  // Without a hook every operation keeps its values.
  se::ScriptEvents none;
  EXPECT_EQ(se::refresh(none, 1, 2, 3, 4, {}, 6, 1), 6);
  EXPECT_FALSE(se::aura_apply(none, 1, 2, 3, 4, 5, 600));
  EXPECT_TRUE(se::dispel(none, 1, 2, 3, 4, false, true));
  EXPECT_EQ(se::ask_dying(none, Dying{}), se::HookAnswer{});
}

TEST(ScriptEvents, EndReasons) {
  se::ScriptEvents e;
  se::note_end(e, 4, 1, 100);
  se::note_end(e, 5, 0, 100);
  se::note_end(e, 6, 4, 100);
  EXPECT_EQ(se::end_reason_of(e, 4, 120), "target_died");
  EXPECT_EQ(se::end_reason_of(e, 4, 121), "expired");
  EXPECT_EQ(se::end_reason_of(e, 5, 101), "expired");
  EXPECT_EQ(se::end_reason_of(e, 6, 101), "expired");
  EXPECT_EQ(se::end_reason_of(e, 9, 101), "expired");
  se::note_end(e, 7, 3, 110);  // within 20 ticks: nothing forgotten
  EXPECT_EQ(e.ends.size(), 4u);
  se::note_end(e, 8, 2, 121);  // forgets the notes of tick 100
  EXPECT_EQ(e.ends.size(), 2u);
  EXPECT_EQ(se::end_reason_of(e, 7, 121), "broken");
  EXPECT_EQ(se::end_reason_of(e, 8, 121), "replaced");
}
