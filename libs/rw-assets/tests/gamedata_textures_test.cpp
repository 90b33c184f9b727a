#include "rw/assets/gamedata_textures.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gamedata_fixture.hpp"
#include "rw/assets/gamedata_modrecord.hpp"

namespace rw_assets {
namespace {

using namespace curated_textures;
using gdfx::Scratch;

constexpr const char* kWarningTail =
    "); re-run `rwkit command call assets.convert` with RUNEWARDEN_INSTALL set to refresh them";

TEST(StaleReportTest, CountsEntriesOfBothManifests) {
  Scratch dir;
  EXPECT_EQ(stale_report(dir.path()), StaleReport{});
  EXPECT_FALSE(StaleReport{}.warning());

  const std::string v7(kToolV7), v8(kToolV8);
  dir.write("textures/manifest.json", R"({"entries": {
      "zz": {"tool": "B"},
      "b": {"tool": ")" + v8 + R"("},
      "a": {"tool": "A"},
      "hd:landscape_grass": {"tool": ")" + v7 + R"("},
      "landscape_grass_l2": {"tool": ")" + v7 + R"("},
      "hd:landscape_grass_l2": {"tool": ")" + v7 + R"("}
    }, "source_plan": 3})");
  dir.write("textures_hd/manifest.json", R"({"entries": [1, 2]})");
  const StaleReport r = stale_report(dir.path());
  EXPECT_EQ(r, (StaleReport{6, 3, "A"}));  // "a" comes first in key order
  EXPECT_EQ(*r.warning(), "curated textures: 3 of 6 entries were converted by an older tool (`A`, now `" + v8 + "`" +
                              kWarningTail);

  // A manifest that is not JSON counts nothing; the other still counts.
  dir.write("textures/manifest.json", "{not json");
  dir.write("textures_hd/manifest.json", R"({"entries": {"x": {}, "y": {"tool": 7}, "z": {"tool": "Z"}}})");
  EXPECT_EQ(stale_report(dir.path()), (StaleReport{3, 3, "Z"}));
  dir.write("textures_hd/manifest.json", R"({"entries": {"x": {}}})");
  EXPECT_EQ(*stale_report(dir.path()).warning(),
            "curated textures: 1 of 1 entries were converted by an older tool (``, now `" + v8 + "`" + kWarningTail);
}

TEST(CuratedTextureRules, ToolLinesMaskRuleAndSourcePlan) {
  const std::string v7(kToolV7), v8(kToolV8);
  EXPECT_EQ(v7.size(), 56u);
  EXPECT_EQ(v8.size(), 68u);
  EXPECT_FALSE(entry_tool_is_current("hd:landscape_grass_l2", v7));
  EXPECT_TRUE(entry_tool_is_current("hd:landscape_grass_l2", v8));
  EXPECT_TRUE(entry_tool_is_current("landscape_grass_l2", v7));
  EXPECT_TRUE(entry_tool_is_current("hd:rock", v7));
  EXPECT_FALSE(entry_tool_is_current("rock", v8 + " "));

  EXPECT_TRUE(mask_rule_of_tool("a\tcutout-mask\t\tb"));
  EXPECT_TRUE(mask_rule_of_tool("cutout-mask"));
  EXPECT_TRUE(mask_rule_of_tool("x\u3000cutout-mask"));  // ideographic space
  EXPECT_FALSE(mask_rule_of_tool("a cutout-masks b"));
  EXPECT_FALSE(mask_rule_of_tool(""));

  using nlohmann::json;
  EXPECT_EQ(source_plan_of(json::parse(R"({"source_plan": 5000000000})")), 4294967295u);
  EXPECT_EQ(source_plan_of(json::parse(R"({"source_plan": 12})")), 12u);
  for (const char* bad : {R"({"source_plan": -1})", R"({"source_plan": 1.5})", R"({"source_plan": "3"})", "{}", "[]"})
    EXPECT_EQ(source_plan_of(json::parse(bad)), 0u) << bad;

  EXPECT_EQ(first_level_variant({"rock_l3", "rock_l7", "rock"}, "rock"), 3u);
  EXPECT_EQ(first_level_variant({"rock_l13", "rock_l0"}, "rock"), std::nullopt);
}

TEST(CuratedTextureRules, TextureNames) {
  for (const char* yes : {"Landscape_Grass_L12.TGA", "landscape__l1", "landscape_x_l1_l2", "landscape_a_l3.dds"})
    EXPECT_TRUE(is_terrain_level_stem(yes)) << yes;
  for (const char* no : {"landscape_grass_l", "landscape_grass_l1a", "landscape_l1", "landscape_grass_l1.png",
                         "landscape_", "grass_l1", ".tga"})
    EXPECT_FALSE(is_terrain_level_stem(no)) << no;
  EXPECT_EQ(texture_stem("Textures\\Foo.Bar.DDS"), "foo.bar");
  EXPECT_EQ(texture_stem("a/b/c"), "c");
  EXPECT_EQ(texture_stem("a/.hidden"), "");
  EXPECT_EQ(texture::stem_with_mip_level("rock", 2), "rock_l2");

  Scratch dir;
  gamedata::Sources s;
  s.push(std::make_shared<gamedata::ArchiveSource>(
      rw_pack::Archive::open(dir.write("p.elpak", gdfx::package({{"textures/Stone.ktx2", "x"}}))).value()));
  dir.write("gd/textures/Wall.ktx2", "w");
  dir.write("gd/textures/sub/wall.ktx2", "s");
  dir.write("gd/textures/wall.KTX2", "k");
  s.push(std::make_shared<gamedata::LooseFolder>(dir / "gd"));
  // The loose folder lists in lower case, so "wall.KTX2" reads as a .ktx2 name.
  EXPECT_EQ(stems_in_sources(s, "textures"), (std::unordered_set<std::string>{"wall", "Stone"}));
}

TEST(TextureHelpers, ShapeLevelsAndClassJson) {
  std::vector<std::uint8_t> ktx{0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32, 0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
  ktx.resize(43, 0);
  EXPECT_EQ(texture::shape_levels(ktx), std::nullopt);
  ktx.push_back(0);
  ktx[40] = 9;
  ktx[43] = 1;
  EXPECT_EQ(texture::shape_levels(ktx), 0x01000009u);
  ktx[0] = 0;
  EXPECT_EQ(texture::shape_levels(ktx), std::nullopt);

  using rw_image::bc_encode::Class;
  using nlohmann::json;
  EXPECT_EQ(texture::class_from_json(json("colour")).value(), Class::Colour);
  EXPECT_EQ(texture::class_from_json(json::parse(R"({"normal": null})")).value(), Class::Normal);
  EXPECT_EQ(texture::class_to_json(Class::Grey), json("grey"));
  auto bad = texture::class_from_json(json("Colour"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().context().back(), "unknown variant `Colour`, expected one of `colour`, `grey`, `normal`");
  for (const char* other : {"3", "null", R"({"grey": 1})", R"({"a": null, "b": null})", "[]"})
    EXPECT_FALSE(texture::class_from_json(json::parse(other)).ok()) << other;
}

TEST(ModRecords, ChildBlocksBecomeRecords) {
  const std::string text =
      "[AvailableMods]\n{\n"
      "  Note = 1\n"
      "  [Mod0]\n  {\n    Name =  \"Big Mod\" \n    Location = mods/big\n    AssetsSize = +12\n"
      "    AssetsMD5 = \"0123456789ABCDEF0123456789abcdef\"\n    DataSize = -1\n    DataMD5 = 123\n  }\n"
      "  [Mod1]\n  {\n  }\n"
      "}\n";
  auto doc = DesDocument::parse(gdfx::bytes_of(text)).value();
  auto lists = doc.root.children();
  ASSERT_EQ(lists.size(), 1u);
  const auto records = config::read_records(*lists[0]);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (config::ModRecord{"\"Big Mod\"", "mods/big", 12u, "0123456789abcdef0123456789abcdef",
                                           std::nullopt, std::nullopt}));
  EXPECT_EQ(records[1], config::ModRecord{});
}

}  // namespace
}  // namespace rw_assets
