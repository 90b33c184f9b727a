#include <gtest/gtest.h>

#include <string>

#include "effects/support.hpp"
#include "rw/core/text.hpp"
#include "support/chunk40_writer.hpp"

namespace rw_render::effects {
namespace {

using testing::Files;
using testing::load;
using testing::load_script;
using testing::script_problems;

// Registers a new object under (20, id) and returns nothing.
constexpr const char* kRegister = R"(
  function register(id) ObjectLibrary:AddObject(ObjectLibrary:CreateNewEffect(), 0, id, 20) end
)";

TEST(EffectLoad, EveryAbsentScriptIsOneProblemInRunOrder) {
  const EffectLibrary lib = load(Files{});
  const std::vector<std::string> expected = {
      "script/DrwSound.lua not found",
      "object_effect_helper: object/object_effect_helper.lua not found",
      "object_effect_mesh: object/object_effect_mesh.lua not found",
      "object_effect_standard: object/object_effect_standard.lua not found",
      "object_effect_cast: object/object_effect_cast.lua not found",
      "object_effect_resolve: object/object_effect_resolve.lua not found",
      "object_effect_area: object/object_effect_area.lua not found",
      "object_effect_aura: object/object_effect_aura.lua not found",
      "object_effect_monument: object/object_effect_monument.lua not found",
      "object_effect_init: object/object_effect_init.lua not found",
      "object_effect_weapon: object/object_effect_weapon.lua not found",
      "object_effect_lakes: object/object_effect_lakes.lua not found",
      "object_effect_lantern: object/object_effect_lantern.lua not found",
      "object_effect_gates: object/object_effect_gates.lua not found",
      "object_effect_tests: object/object_effect_tests.lua not found",
      "object_effect_register: object/object_effect_register.lua not found",
      "object_effect_unitattachments: object/object_effect_unitattachments.lua not found",
      "object_equipment_init: object/object_equipment_init.lua not found",
  };
  EXPECT_EQ(lib.problems, expected);
  EXPECT_TRUE(lib.objects.empty());
  EXPECT_TRUE(lib.sounds.by_name.empty());
}

TEST(EffectLoad, ScriptsShareOneStateAndFailuresKeepWhatCameBefore) {
  Files files;
  files.script("object_effect_helper", kRegister);
  files.script("object_effect_lantern", "register(1) error('lantern broke') register(2)");
  files.script("object_effect_tests", "register(3) ObjectLibrary:Warp()");
  files.script("object_effect_register", "register(4) if tkeys ~= nil then error('sound stubs leaked') end");
  files.script("object_equipment_init", "this is not lua");
  const EffectLibrary lib = load(files);
  const auto problems = script_problems(lib);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0], "object_effect_lantern: lantern broke");
  EXPECT_EQ(problems[1], "CDrwObjectLibrary:Warp");
  EXPECT_TRUE(problems[2].starts_with("object_equipment_init: ")) << problems[2];
  // The gates script is absent: its line sits between the lantern's failure and the tests' problem.
  const auto gates = std::find(lib.problems.begin(), lib.problems.end(),
                               "object_effect_gates: object/object_effect_gates.lua not found");
  ASSERT_NE(gates, lib.problems.end());
  EXPECT_LT(std::find(lib.problems.begin(), lib.problems.end(), problems[0]), gates);
  EXPECT_GT(std::find(lib.problems.begin(), lib.problems.end(), problems[1]), gates);
  EXPECT_TRUE(lib.script_effect(1));
  EXPECT_FALSE(lib.script_effect(2));
  EXPECT_TRUE(lib.script_effect(3));
  EXPECT_TRUE(lib.script_effect(4));
}

TEST(EffectLoad, WithoutTheSoundScriptTheSoundTableIsEmpty) {
  const EffectLibrary lib = load_script(R"(
    if type(DrwSoundId) ~= "table" or next(DrwSoundId) ~= nil then error("DrwSoundId is not empty") end
  )");
  ASSERT_FALSE(lib.problems.empty());
  EXPECT_EQ(lib.problems.front(), "script/DrwSound.lua not found");
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{});
}

TEST(EffectLoad, SoundIdsAreWholeNumbersInRange) {
  Files files;
  files.sounds(R"(
    DrwSoundId = { a = -0.5, b = -1, c = 4294967296, d = "12", e = 3, f = 3, g = "x", h = 4294967295.9 }
    DrwSoundId[5] = 7
    DrwSoundId[{}] = 8
    DrwSoundId["\233"] = 9
  )");
  files.script("object_effect_helper", R"(
    if DrwSoundId.d ~= 12 or DrwSoundId["5"] ~= 7 or DrwSoundId.b ~= nil then error("effect-side table") end
  )");
  const EffectLibrary lib = load(files);
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{});
  const std::map<std::string, std::uint32_t> by_name = {{"a", 0},          {"d", 12}, {"e", 3},
                                                        {"f", 3},          {"5", 7},  {"h", 4294967295u},
                                                        {"\xC3\xA9", 9}};
  EXPECT_EQ(lib.sounds.by_name, by_name);
  // Two names with one id: the later pair wins.
  const std::map<std::uint32_t, std::string> by_id = {{0, "a"}, {12, "d"}, {3, "f"}, {7, "5"}, {4294967295u, "h"},
                                                      {9, "\xC3\xA9"}};
  EXPECT_EQ(lib.sounds.by_id, by_id);
}

TEST(EffectLoad, AFailingSoundScriptKeepsItsTable) {
  Files files;
  files.sounds("DrwSoundId = { boom = 4 } error('no more sounds')");
  const EffectLibrary lib = load(files);
  ASSERT_FALSE(lib.problems.empty());
  EXPECT_EQ(lib.problems.front(), "script/DrwSound.lua: no more sounds");
  EXPECT_EQ(lib.sounds.by_name.at("boom"), 4u);
}

TEST(EffectLoad, EffectNamesAreClampedAndTheFirstNameIsSaved) {
  Files files;
  files.script("object_effect_helper", std::string(kRegister) + R"(
    register(2)  register(0)
    gEffectNames = { a = -3, b = 1e12, c = "x", d = 2, e = "0", f = 0 / 0 }
    gEffectNames[7] = 2
  )");
  const EffectLibrary lib = load(files);
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{});
  const std::map<std::string, std::uint32_t> expected = {{"a", 0}, {"b", 4294967295u}, {"d", 2},
                                                         {"e", 0}, {"f", 0},            {"7", 2}};
  EXPECT_EQ(lib.effect_names, expected);
  EXPECT_EQ(lib.named("d"), 0u);
  EXPECT_EQ(lib.named("a"), 1u);
  EXPECT_EQ(lib.named("b"), std::nullopt);
  EXPECT_EQ(lib.named("D"), std::nullopt);
  const std::map<std::size_t, std::string> saved = {{0, "7"}, {1, "a"}};
  EXPECT_EQ(lib.saved_names(), saved);
}

TEST(EffectLoad, ScriptEffectListIsCalledOnce) {
  const EffectLibrary listed = load_script(std::string(kRegister) + R"(
    register(3)
    function GetScriptEffectList() return { fire = 3, ice = "4" }, 5 end
  )");
  EXPECT_EQ(script_problems(listed), std::vector<std::string>{});
  EXPECT_EQ(listed.script_effects, (std::map<std::string, std::uint32_t>{{"fire", 3}, {"ice", 4}}));
  EXPECT_EQ(listed.script_effect_named("fire"), 0u);
  EXPECT_EQ(listed.script_effect_named("ice"), std::nullopt);

  const EffectLibrary failing = load_script("function GetScriptEffectList() error('no list') end");
  EXPECT_EQ(script_problems(failing), std::vector<std::string>{"GetScriptEffectList: no list"});
  EXPECT_TRUE(failing.script_effects.empty());

  const EffectLibrary empty = load_script("function GetScriptEffectList() end");
  EXPECT_EQ(script_problems(empty), std::vector<std::string>{});
  EXPECT_TRUE(empty.script_effects.empty());

  const EffectLibrary number = load_script("GetScriptEffectList = 5");
  ASSERT_EQ(script_problems(number).size(), 1u);
  EXPECT_TRUE(script_problems(number)[0].starts_with("GetScriptEffectList: ")) << script_problems(number)[0];
}

TEST(EffectLoad, PrecompiledScriptsRun) {
  namespace c40 = rw_lua::test_support::chunk40;
  // ObjectLibrary:AddObject(ObjectLibrary:CreateNewEffect(), 0, 9, 20)
  c40::Function main;
  main.strings = {"ObjectLibrary", "AddObject", "CreateNewEffect"};
  main.code = {c40::iu(c40::GETGLOBAL, 0), c40::iu(c40::PUSHSELF, 1),   c40::iu(c40::GETGLOBAL, 0),
               c40::iu(c40::PUSHSELF, 2),  c40::iab(c40::CALL, 2, 1),   c40::is(c40::PUSHINT, 0),
               c40::is(c40::PUSHINT, 9),   c40::is(c40::PUSHINT, 20),   c40::iab(c40::CALL, 0, 0),
               c40::iu(c40::END)};
  Files files;
  files.add("object/object_effect_init.lua", c40::write(main));
  std::vector<std::uint8_t> broken = c40::write(main);
  broken.resize(broken.size() - 3);
  files.add("object/object_effect_weapon.lua", broken);
  const EffectLibrary lib = load(files);
  ASSERT_EQ(lib.objects.size(), 1u);
  EXPECT_EQ(lib.script_effect(9), 0u);
  const auto problems = script_problems(lib);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].starts_with("object_effect_weapon: ")) << problems[0];
}

TEST(EffectLoad, ARunawayScriptMeetsTheStatementBudget) {
  Files files;
  files.script("object_effect_helper", "while 1 do end");
  files.script("object_effect_mesh", std::string(kRegister) + "register(1)");  // a fresh count
  const EffectLibrary lib = load(files);
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{rw_core::cat("object_effect_helper: step budget of ",
                                                                         kScriptStatementBudget,
                                                                         " statements exhausted")});
  EXPECT_TRUE(lib.script_effect(1));
}

TEST(EffectLoad, HostCallsCountAgainstTheMemoryBudget) {
  // A host call may copy its string arguments into the library, so every
  // call is charged for them: the loop ends at the memory budget.
  Files files;
  files.script("object_effect_helper", R"(
    name = strrep("x", 100000)
    while 1 do FindMesh(name) end
  )");
  files.script("object_effect_mesh", "DrwSetPlayerColor(1)");
  const EffectLibrary lib = load(files);
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{rw_core::cat(
                                      "object_effect_helper: memory budget of ", kStateMemoryBudget,
                                      " bytes exhausted")});
  EXPECT_TRUE(lib.player_colour(1));  // the load went on
}

}  // namespace
}  // namespace rw_render::effects
