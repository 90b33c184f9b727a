#include <gtest/gtest.h>

#include "rw/core/testkit/temp_dir.hpp"
#include "rw/lua/run.hpp"
#include "rw/lua/vm.hpp"
#include "rw/scriptapi/files.hpp"
#include "rw/scriptapi/objects.hpp"
#include "rw/scriptapi/state.hpp"

namespace rw_scriptapi {
namespace {

using rw_lua::Value;

struct Host {
  rw_core::testkit::TempDir install{"rw-scr-objects"};
  SharedRef shared = std::make_shared<SharedCell>();
  std::unique_ptr<rw_lua::State> state;

  Host() {
    auto files = std::make_shared<ScriptFiles>();
    files->root = install.path();
    shared->borrow_mut()->files = files;
    shared->borrow_mut()->platform_id = 4;
    state = std::move(build_state(shared).value());
  }
  void ok(std::string_view source) {
    auto r = rw_lua::run(*state, "test", source);
    ASSERT_TRUE(r.ok()) << r.error().message();
  }
  std::string fails(std::string_view source) {
    auto r = rw_lua::run(*state, "test", source);
    return r.ok() ? std::string("<ok>") : r.error().message();
  }
  Value global(std::string_view name) const { return state->get_global(name); }
};

TEST(Objects, MachinesStatesAndIds) {
  Host h;
  h.ok("m = GdsMain:CreateStateMachine() n = GdsMain:CreateStateMachine('named', 3, 9)\n"
       "none = GdsMain:CreateStateMachine('x', 2)\n"
       "id = m:GetId() t = n:GetType() npc = n:GetNpcId() p = m:GetPlatform()\n"
       "f = GdsMain:GetStateMachine() g = GdsMain:GetStateMachine('named')\n"
       "bad = GdsMain:GetStateMachine('nope')");
  auto s = h.shared->borrow();
  ASSERT_EQ(s->model.machines.size(), 2u);
  EXPECT_EQ(h.global("id").as_number(), std::optional<double>(1));
  EXPECT_EQ(h.global("t").as_number(), std::optional<double>(3));
  EXPECT_EQ(h.global("npc").as_number(), std::optional<double>(9));
  EXPECT_EQ(h.global("p").as_number(), std::optional<double>(4));
  EXPECT_TRUE(h.global("none").is_nil());
  EXPECT_EQ(objects::obj_of(h.global("f")), (Obj{Obj::kMachine, 0}));
  EXPECT_EQ(objects::obj_of(h.global("g")), (Obj{Obj::kMachine, 1}));
  EXPECT_TRUE(h.global("bad").is_nil());
  EXPECT_EQ(s->coverage.bound.at("GdsMain:CreateStateMachine"), 3u);
}

TEST(Objects, VariablesAndQuests) {
  Host h;
  h.ok("GdsMain:SetVariableInt('a', 0) GdsMain:SetVariableInt('b', 1, 1e300)\n"
       "GdsMain:SetVariableInt('c', 1.5, 0/0) GdsMain:SetVariableString('d', 'x', 'v')\n"
       "GdsMain:SetQuestState(-5, 300)");
  auto s = h.shared->borrow();
  using vars::Scope;
  EXPECT_EQ(s->vars.get(Scope::game(), "a"), std::optional<vars::VarValue>(std::int64_t{0}));
  EXPECT_EQ(s->vars.get(Scope::platform(), "b"),
            std::optional<vars::VarValue>(std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(s->vars.get(Scope::game(), "c"), std::optional<vars::VarValue>(std::int64_t{0}));
  EXPECT_EQ(s->vars.get(Scope::game(), "d"), std::optional<vars::VarValue>(std::string("v")));
  EXPECT_EQ(s->vars.quests.at(0), 255);
}

TEST(Objects, ErrorsAndUnboundKeys) {
  Host h;
  EXPECT_NE(h.fails("GdsMain:Foo()").find("script API not bound: GdsMain:Foo"), std::string::npos);
  h.ok("m = GdsMain:CreateStateMachine('m') s = m:CreateState('idle') name = s:GetName() txt = name:CMbStr()");
  EXPECT_EQ(h.global("txt").to_bytes().value()->view(), "idle");
  EXPECT_NE(h.fails("name:Other()").find("script API not bound: CMbString:Other"), std::string::npos);
  EXPECT_NE(h.fails("s:CreateTransition('t')").find("CreateTransition: target is not a state"), std::string::npos);
  h.ok("t = s:CreateTransition('t', s)");
  EXPECT_NE(h.fails("t:AddCondition(5)").find("AddCondition: argument is not a node"), std::string::npos);
  EXPECT_NE(h.fails("s:CreateTransitionFromTemplate(s)").find("CreateTransitionFromTemplate: not a transition"),
            std::string::npos);
  auto s = h.shared->borrow();
  EXPECT_EQ(s->coverage.unbound.at("GdsMain:Foo"), 1u);
  EXPECT_EQ(s->coverage.unbound.at("CMbString:Other"), 1u);
}

TEST(Objects, TemplatesClonesAndNodesPastTheEnd) {
  Host h;
  h.ok("m = GdsMain:CreateStateMachine('m') a = m:CreateState('a') b = m:CreateState('b')\n"
       "t = a:CreateTransition('t', b) c = CGdsFigureAlive:new(1) t:AddCondition(c) t:AddCondition(CGdsEndGame:new())\n"
       "t:AddAction(c)");
  {
    auto s = h.shared->borrow_mut();
    s->model.transitions[0].conditions.push_back(99);  // a node position past the end
    s->model.nodes[0].latch = 5;
    s->model.nodes[0].cached = 1;
  }
  h.ok("u = b:CreateTransitionFromTemplate(t) k = c:Clone()");
  {
    auto s = h.shared->borrow();
    const auto& copy = s->model.transitions.at(1);
    EXPECT_EQ(copy.name, "t");
    EXPECT_EQ(copy.from, 1u);
    EXPECT_EQ(copy.to, 1u);
    EXPECT_EQ(copy.conditions.size(), 2u);  // the missing node is skipped
    EXPECT_EQ(s->model.nodes.at(2).cached, 1);  // template copies keep their evaluation state
    const auto& clone = s->model.nodes.back();
    EXPECT_EQ(clone.latch, std::optional<std::uint64_t>(5));
    EXPECT_EQ(clone.cached, 2);
  }
  // A node object whose position is past the end counts under "node".
  auto r = objects::call(h.shared, Obj{Obj::kNode, 1000}, "AddUnit", {});
  EXPECT_TRUE(r.ok());
  auto missing = objects::call(h.shared, Obj{Obj::kNode, 1000}, "Clone", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "Clone of a missing node");
  auto s = h.shared->borrow();
  EXPECT_EQ(s->coverage.bound.at("node:AddUnit"), 1u);
  EXPECT_EQ(s->coverage.bound.at("node:Clone"), 1u);
}

TEST(Objects, RetailIdsScopeFlagsRemovalAndAsserts) {
  Host h;
  {
    auto s = h.shared->borrow_mut();
    Machine imported;
    imported.retail = RetailMachine{};
    imported.retail->head[0] = 4711;
    s->model.add_machine(imported);
  }
  h.ok("id = GdsMain:GetStateMachine():GetId()\n"
       "GdsMain:SetVariableString('p', 1, 'x') GdsMain:SetVariableString('g', '1.5', 'y')\n"
       "GdsMain:SetVariableString('h', 'abc', 'z') GdsMain:SetVariableString('i')\n"
       "m = GdsMain:CreateStateMachine('m') a = m:CreateState('a') b = m:CreateState('b')\n"
       "t1 = a:CreateTransition('go', b) t2 = a:CreateTransition('go', b) t3 = a:CreateTransition('stay', a)\n"
       "t4 = b:CreateTransition('go', a)\n"
       "a:RemoveTransition('go') b:RemoveTransition(t3)\n"
       "GdsDebug:Assert('checked') GdsDebug:Assert()");
  EXPECT_EQ(h.global("id").as_number(), std::optional<double>(4711));
  auto s = h.shared->borrow();
  using vars::Scope;
  EXPECT_EQ(s->vars.get(Scope::platform(), "p"), std::optional<vars::VarValue>(std::string("x")));
  EXPECT_EQ(s->vars.get(Scope::game(), "g"), std::optional<vars::VarValue>(std::string("y")));
  EXPECT_EQ(s->vars.get(Scope::game(), "h"), std::optional<vars::VarValue>(std::string("z")));
  EXPECT_EQ(s->vars.get(Scope::game(), "i"), std::optional<vars::VarValue>(std::string()));
  EXPECT_EQ(s->model.states[0].transitions, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(s->model.states[1].transitions, (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(s->model.transitions.size(), 4u);
  EXPECT_EQ(s->output_lines, std::vector<std::string>{"GdsDebug:Assert checked"});
  EXPECT_EQ(s->coverage.noop.at("GdsDebug:Assert"), 2u);
}

TEST(Objects, DotCallsDropTheirFirstArgument) {
  Host h;
  h.ok("m = GdsMain.CreateStateMachine('lost', 'kept')");
  EXPECT_EQ(h.shared->borrow()->model.machines.at(0).name, "kept");
}

TEST(Objects, FixtureDefinitionScriptBuildsTheModel) {
  Host h;
  h.install.write("script/p1/n1.lua",
                  "local m = GdsMain:CreateStateMachine('guard', 1, 7)\n"
                  "local idle = m:CreateState('idle')\n"
                  "local talk = m:CreateState('talk')\n"
                  "local t = idle:CreateTransition('greet', talk)\n"
                  "local near = CGdsFigureInRangeNpc:new(7, 3)\n"
                  "t:AddCondition(near)\n"
                  "local d = CGdsTalk:new(7)\n"
                  "d:AddAnswer(1, 'a1', 'Yes', 0, 1)\n"
                  "d:SetMessage('m1', 'Hello', 2)\n"
                  "t:AddAction(d)\n"
                  "local back = talk:CreateTransition('back', idle)\n"
                  "back:AddCondition(near:Clone())\n"
                  "local m2 = GdsMain:CreateStateMachine('door')\n"
                  "local shut = m2:CreateState('shut')\n"
                  "local open = m2:CreateState('open')\n"
                  "local o = shut:CreateTransition('open', open)\n"
                  "o:AddAction(CGdsDbVariableSet:new('door', 1))\n"
                  "shut:RemoveTransition('open')\n");
  auto r = run_file(h.shared, *h.state, "script/p1/n1.lua");
  ASSERT_TRUE(r.ok()) << r.error().message();
  auto s = h.shared->borrow();
  const Model& m = s->model;
  ASSERT_EQ(m.machines.size(), 2u);
  EXPECT_EQ(m.machines[0].states, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(m.machines[1].states, (std::vector<std::uint64_t>{2, 3}));
  ASSERT_EQ(m.transitions.size(), 3u);
  EXPECT_EQ(m.transitions[0].conditions, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(m.transitions[0].actions, (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(m.transitions[1].conditions, (std::vector<std::uint64_t>{2}));
  EXPECT_TRUE(m.states[2].transitions.empty());
  ASSERT_EQ(m.nodes.size(), 4u);
  EXPECT_EQ(m.nodes[2].class_name, "CGdsFigureInRangeNpc");
  ASSERT_TRUE(m.nodes[1].talk.has_value());
  EXPECT_EQ(m.nodes[1].talk->line, (TalkLine{"m1", "Hello", 2}));
  ASSERT_EQ(m.nodes[1].talk->answers.size(), 1u);
  EXPECT_EQ(m.nodes[1].talk->answers[0], (TalkAnswer{TalkLine{"a1", "Yes", 0}, 1, true}));
  EXPECT_TRUE(s->output_lines.empty());
}

}  // namespace
}  // namespace rw_scriptapi
