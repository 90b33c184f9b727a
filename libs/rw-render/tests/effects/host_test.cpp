#include <gtest/gtest.h>

#include <set>
#include <string>

#include "effects/support.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/run.hpp"
#include "rw/render/effects/bones.hpp"
#include "rw/render/effects/script.hpp"

namespace rw_render::effects {
namespace {

using testing::Files;
using testing::load;
using testing::load_script;
using testing::script_problems;

TEST(EffectHost, MeshRenderModesAreClampedUnderTheBareName) {
  const EffectLibrary lib = load_script(R"(
    DrwMeshChangeRenderMode("x.msh", 300)
    DrwMeshChangeRenderMode("y.MSH", -2)
    DrwMeshChangeRenderMode("x", 4)        -- replaces
    DrwMeshChangeRenderMode(7, "9")
    DrwMeshChangeRenderMode("z")
    DrwMeshChangeRenderMode({}, 1)
    DrwMeshChangeRenderMode("w", "fast")
  )");
  const std::map<std::string, std::uint8_t> expected = {{"x", 4}, {"y.MSH", 0}, {"7", 9}};
  EXPECT_EQ(lib.mesh_modes, expected);
  EXPECT_EQ(load_script(R"(DrwMeshChangeRenderMode("x.msh", 300))").mesh_modes.at("x"), 255);
}

TEST(EffectHost, PlayerColoursNeedAPlayerBelowTwelve) {
  const EffectLibrary lib = load_script(R"(
    DrwSetPlayerColor(12, 1, 0, 0)
    DrwSetPlayerColor(-1, 1, 0, 0)
    DrwSetPlayerColor("p", 1, 0, 0)
    DrwSetPlayerColor(3)
    DrwSetPlayerColor(5.7, 0.5, "0.25", 2)
    DrwSetPlayerColor(11, 1, 1, 1)  DrwSetPlayerColor(11, 0, 1, 0)
  )");
  EXPECT_EQ(lib.player_colours.size(), 3u);
  EXPECT_EQ(lib.player_colour(3), (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(lib.player_colour(5), (std::array<float, 3>{0.5f, 0.25f, 2}));
  EXPECT_EQ(lib.player_colour(11), (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(lib.player_colour(12), std::nullopt);
}

TEST(EffectHost, UnitAttachmentsFollowRegisteredEffects) {
  const EffectLibrary lib = load_script(R"(
    a = ObjectLibrary:CreateNewEffect()  ObjectLibrary:AddObject(a, 0, 5, 20)
    b = ObjectLibrary:CreateNewEffect()  ObjectLibrary:AddObject(b, 0, 6, 20)
    c = ObjectLibrary:CreateNewEffect()  ObjectLibrary:AddObject(c, 0, 999, 21)
    DrwUnitAttachmentsAdd(1, 6)
    DrwUnitAttachmentsClear()
    DrwUnitAttachmentsAdd(7, 999)
    DrwUnitAttachmentsAdd(7, 5)  DrwUnitAttachmentsAdd(7, 5)  DrwUnitAttachmentsAdd(7, 6)
    DrwUnitAttachmentsAdd(70000, "6")
    DrwUnitAttachmentsAdd(8)
  )");
  EXPECT_EQ(std::vector<std::size_t>(lib.unit_attachments(7).begin(), lib.unit_attachments(7).end()),
            (std::vector<std::size_t>{0, 0, 1}));
  EXPECT_EQ(lib.unit_attachments(65535).size(), 1u);
  EXPECT_TRUE(lib.unit_attachments(1).empty());
  EXPECT_TRUE(lib.unit_attachments(8).empty());
  EXPECT_EQ(lib.unit_attachment_lists.size(), 2u);
}

TEST(EffectHost, ColoursCastsStubsAndConstants) {
  const EffectLibrary lib = load_script(R"(
    m = CDrwParticleMovie:new(1, 2, 3)
    c = m:EffectColor()
    c:SetRange(VEC_Color_RGBA_F32:new(0.5), VEC_Color_RGBA_F32.new(0.1, "x", 0.3, 0.4))
    if tolua.cast(m, "CDrwParticleMovie") ~= m then error("cast changed its argument") end
    if tolua.cast() ~= nil then error("cast of nothing") end
    DrwSetTestJob(1)  DrwSetEffectPower(2)  ReloadEffects()  _ALERT("x")
    if FindAnim("a") ~= nil or FindMesh("m") ~= nil then error("found") end
    if kGdSpellLineWaveOfFire ~= 134 or kDrwPlayContinous ~= 5 or RM_ONE_ONE ~= 7 then error("constants") end
    if type(ObjectLibrary) ~= "userdata" then error("library handle") end
  )");
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{});
  const auto& colour = std::get<movie::Colour>(lib.tracks.at(0).kind);
  EXPECT_EQ(colour.from, (movie::Rgba{0.5f, 1, 1, 1}));
  EXPECT_EQ(colour.to, (movie::Rgba{0.1f, 1, 0.3f, 0.4f}));
}

TEST(EffectHost, TheConstantTableHoldsEveryScriptName) {
  std::set<std::string_view> names;
  for (const ScriptConstant& c : kScriptConstants) names.insert(c.name);
  EXPECT_EQ(names.size(), 337u);
  EXPECT_EQ(kScriptConstants.front().name, "RM_DESTCOLOR_INVSRCALPHA");
  EXPECT_EQ(kScriptConstants.back().name, "kGtRaceTroll");
  for (const StandardBone& b : kStandardBones) {
    if (b.constant.empty()) continue;
    const auto it = std::find_if(kScriptConstants.begin(), kScriptConstants.end(),
                                 [&](const ScriptConstant& c) { return c.name == b.constant; });
    ASSERT_NE(it, kScriptConstants.end()) << b.constant;
    EXPECT_EQ(it->value, b.number) << b.constant;
  }
}

TEST(EffectHost, DoscriptRunsOnlyTheKeptScripts) {
  Files files;
  files.add("object/object_scripteffects.lua", "DrwSetPlayerColor(1, 1, 1, 1)");
  files.add("object/object_effect_test2.lua", "error('test2 broke')");
  files.add("object/other.lua", "DrwSetPlayerColor(2, 1, 1, 1)");
  files.script("object_effect_helper", R"(
    t = doscript("sql_item")
    if type(t) ~= "table" or next(t) ~= nil then error("sql") end
    if doscript("missing") ~= nil then error("missing") end
    if doscript("other") ~= nil then error("other is not kept") end
    if doscript() ~= nil or doscript({}) ~= nil then error("no name") end
    if doscript("object_scripteffects") ~= 1 then error("result") end
  )");
  files.script("object_effect_mesh", R"(
    doscript("object_effect_test2")
    DrwSetPlayerColor(4, 1, 1, 1)
  )");
  const EffectLibrary lib = load(files);
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{"object_effect_mesh: test2 broke"});
  EXPECT_TRUE(lib.player_colour(1));
  EXPECT_FALSE(lib.player_colour(2));
  EXPECT_FALSE(lib.player_colour(4));  // the error passed through doscript
}

TEST(EffectHost, DoscriptThatRunsItselfEndsWithAnError) {
  Files files;
  files.add("object/object_scripteffects.lua", "doscript('object_scripteffects')");
  files.script("object_effect_helper", "doscript('object_scripteffects')");
  files.script("object_effect_mesh", "DrwSetPlayerColor(4, 1, 1, 1)");
  const EffectLibrary lib = load(files);
  const auto problems = script_problems(lib);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].starts_with("object_effect_helper: ")) << problems[0];
  EXPECT_TRUE(lib.player_colour(4));
}

TEST(EffectHost, SoundStateStubs) {
  Files files;
  files.sounds(R"(
    DrwSoundId = {}
    local k = tkeys({a = 1, b = 2})
    DrwSoundId[k[1]] = 1
    DrwSoundId[k[2]] = 2
    DrwSoundId[type(k[1]) .. getn(k)] = 3
    DrwSoundId["empty" .. getn(tkeys(5))] = 4
    if getn(dir_readdirectory("x")) + getn(strsplit("a,b")) + getn(list_concat({1}, {2})) +
       getn(list_converttoset({1})) ~= 0 then error("stub tables") end
    if readfile("x") ~= "" or Find("x") ~= nil then error("readfile") end
    if UtlMod.GetInstalledModCount() ~= 0 or UtlMod.GetInstalledModDirectory(1) ~= "" then error("mods") end
    if ObjectLibrary ~= nil or CDrwParticleMovie ~= nil then error("effect globals in the sound state") end
  )");
  const EffectLibrary lib = load(files);
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{});
  const std::map<std::string, std::uint32_t> expected = {{"a", 1}, {"b", 2}, {"string2", 3}, {"empty0", 4}};
  EXPECT_EQ(lib.sounds.by_name, expected);
}

TEST(EffectHost, NativesDescribeThemselvesByName) {
  rw_lua::State state;
  rw_lua::stdlib::install(state);
  state.set_global("f", native_value("CDrwParticleMovie:new", [](rw_lua::State&, Args) -> Results {
                     return rw_lua::LuaError::runtime("no");
                   }));
  const rw_lua::Value f = state.get_global("f");
  EXPECT_EQ(f.fn_ptr()->describe(), "function `CDrwParticleMovie:new'");
  EXPECT_FALSE(f.fn_ptr()->raw_values());
  auto r = rw_lua::run(state, "t", "f()");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "no");
}

}  // namespace
}  // namespace rw_render::effects
