#include <gtest/gtest.h>

#include "rw/scriptapi/model.hpp"
#include "rw/scriptapi/pump.hpp"

namespace rw_scriptapi {
namespace {

Machine named(std::string name) {
  Machine m;
  m.name = std::move(name);
  return m;
}

TEST(Model, FirstStateBecomesCurrentAndLaterOnesDoNotMoveIt) {
  Model model;
  const auto m = model.add_machine(named("guard"));
  const auto [ok0, s0] = model.add_state(m, "Idle");
  const auto [ok1, s1] = model.add_state(m, "Walk");
  EXPECT_TRUE(ok0 && ok1);
  EXPECT_EQ(s0, 0u);
  EXPECT_EQ(s1, 1u);
  EXPECT_EQ(model.machines[m].current_state, std::optional<std::uint64_t>(0));
  EXPECT_EQ(model.machines[m].states, (std::vector<std::uint64_t>{0, 1}));
}

TEST(Model, StateOnMissingMachineIsRefusedWithItsWouldBePosition) {
  Model model;
  model.add_machine(named("a"));
  model.add_state(0, "x");
  const auto [ok, p] = model.add_state(5, "lost");
  EXPECT_FALSE(ok);
  EXPECT_EQ(p, 1u);
  EXPECT_EQ(model.states.size(), 1u);
}

TEST(Model, TransitionFromMissingStateIsAppendedButNotLinked) {
  Model model;
  const auto m = model.add_machine(named("a"));
  const auto s = model.add_state(m, "x").second;
  const auto [linked, t0] = model.add_transition(s, "go", 99);
  EXPECT_TRUE(linked);
  const auto [lost, t1] = model.add_transition(42, "nowhere", s);
  EXPECT_FALSE(lost);
  EXPECT_EQ(t1, 1u);
  ASSERT_EQ(model.transitions.size(), 2u);
  EXPECT_EQ(model.transitions[0].to, 99u);  // kept as given
  EXPECT_EQ(model.transitions[1].from, 42u);
  EXPECT_EQ(model.states[s].transitions, (std::vector<std::uint64_t>{t0}));
}

TEST(Model, SameNamesAreKeptAndMachineLookupFindsTheEarliest) {
  Model model;
  model.add_machine(named("other"));
  const auto first = model.add_machine(named("twin"));
  const auto second = model.add_machine(named("twin"));
  model.add_state(second, "Idle");
  model.add_state(second, "Idle");
  EXPECT_EQ(model.states.size(), 2u);
  EXPECT_EQ(model.machine_by_name("twin"), std::optional<std::uint64_t>(first));
  EXPECT_EQ(model.machine_by_name(""), std::nullopt);
  EXPECT_EQ(model.machine_by_name("Twin"), std::nullopt);
}

TEST(Model, StatePositionCountsWithinItsMachine) {
  Model model;
  for (int i = 0; i < 5; ++i) model.add_machine(named("m"));
  model.add_state(4, "a");
  model.add_state(1, "b");
  model.add_state(4, "c");
  model.add_state(2, "d");
  const auto third = model.add_state(4, "e").second;
  EXPECT_EQ(third, 4u);
  EXPECT_EQ(model.states[third].position, 2u);
  EXPECT_EQ(model.states[third].machine, 4u);
  EXPECT_EQ(model.states[1].position, 0u);
}

TEST(Model, CloneKeepsTheLatchButForgetsItsEvaluation) {
  model::Node node = model::Node::made("CGdsDialogBegin", {1.0, std::string("x"), val::Node{3}}, 7);
  node.latch = 40;
  node.evaluated_at = 39;
  node.cached = 1;
  node.numbers = {1, 2};
  node.talk = Talk{TalkLine{"t", "hello", 2}, {TalkAnswer{TalkLine{"a", "yes", 0}, 9, true}}};
  node.interval = 5;
  node.negated = true;

  const model::Node copy = node.cloned();
  EXPECT_EQ(copy.latch, std::optional<std::uint64_t>(40));
  EXPECT_EQ(copy.cached, 2);
  EXPECT_FALSE(copy.evaluated_at.has_value());
  model::Node expected = node;
  expected.evaluated_at.reset();
  expected.cached = 2;
  EXPECT_EQ(copy, expected);
}

TEST(Model, NewNodeCarriesItsClassFactsAndNoEvaluation) {
  const model::Node node = model::Node::made("CGdsFigureAlive", {5.0}, 3);
  EXPECT_EQ(node.facts, pump::facts_of("CGdsFigureAlive"));
  EXPECT_EQ(node.cached, 2);
  EXPECT_EQ(node.script_npc, 3u);
  EXPECT_FALSE(node.talk || node.retail || node.latch || node.interval || node.evaluated_at);
}

TEST(Model, ArgumentPastTheEndReadsAsNil) {
  const model::Node node = model::Node::made("CGdsFigureAlive", {5.0}, 0);
  EXPECT_EQ(node.arg(0), Val(5.0));
  EXPECT_TRUE(std::holds_alternative<val::Nil>(node.arg(1)));
  EXPECT_TRUE(std::holds_alternative<val::Nil>(node.arg(1000)));
}

}  // namespace
}  // namespace rw_scriptapi
