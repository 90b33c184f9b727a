#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.hpp"
#include "rw/mod/wardweave.hpp"

namespace rw_mod {
namespace {

using test::bytes_of;
using test::Scratch;
using Strings = std::vector<std::string>;

TEST(Wardweave, PathKinds) {
  using wardweave::JsonKind;
  const std::vector<std::pair<std::string, JsonKind>> cases = {
      {"wardweave/screens.json", JsonKind::Screens},        {"Wardweave/Screens.JSON", JsonKind::Screens},
      {"wardweave/campaigns/c.json", JsonKind::Campaign},   {"wardweave/campaigns/x/c.json", JsonKind::Other},
      {"wardweave/mymod/buildings/hut.json", JsonKind::Building}, {"wardweave/a/Buildings/b.JSON", JsonKind::Building},
      {"wardweave/a/buildings/x/b.json", JsonKind::Other},  {"data/a/buildings/b.json", JsonKind::Other},
      {"wardweave/notes.json", JsonKind::Other},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(wardweave::json_kind(path), kind) << path;
  EXPECT_EQ(wardweave::building_group("wardweave/MyMod/buildings/hut.json"), "MyMod");
  EXPECT_EQ(wardweave::building_group("wardweave/MyMod/buildings/hut.txt"), std::nullopt);
}

TEST(WardweaveScreens, MapKeysAndTable) {
  for (const char* name : {"Maps\\002_Pass.map", "002_pass", "PASS", "  maps/x/001_pass.MAP "}) {
    EXPECT_EQ(screens::map_key(name), "pass") << name;
  }
  EXPECT_EQ(screens::map_key("a_b_c"), "b_c");
  EXPECT_EQ(screens::map_key("dir/.map"), "");

  auto table = screens::parse_screens_json(bytes_of(R"({"002_pass": " screens/Pass.MSB ", "001_harbour": "h.msb"})"));
  ASSERT_TRUE(table.ok()) << table.error();
  EXPECT_EQ(*table, (screens::ScreenTable{{"harbour", "h.msb"}, {"pass", "screens/Pass.MSB"}}));
  EXPECT_EQ(screens::lookup(*table, "PASS.MAP"), "screens/Pass.MSB");
  EXPECT_EQ(screens::lookup(*table, "nowhere"), std::nullopt);

  std::string many = "{";
  for (int i = 0; i < 129; ++i) many += (i ? "," : "") + std::string("\"m") + std::to_string(i) + "\": \"a.msb\"";
  many += "}";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[]", "screens.json must be a single JSON object of map name : mesh file"},
      {many, "screens.json has 129 entries; the maximum is 128"},
      {R"({" ": "a.msb"})", "screens.json has an empty map name"},
      {R"({"x/.map": "a.msb"})", "screens.json has an empty map name after normalization"},
      {R"({")" + std::string(129, 'k') + R"(": "a.msb"})", "map name \"" + std::string(129, 'k') + "\" is 129 bytes; the maximum is 128"},
      {R"({"pass": 3})", "the screen for map \"pass\" must be a string, got 3"},
      {R"({"pass": "  "})", "the screen for map \"pass\" is empty"},
      {R"({"pass": ")" + std::string(126, 'm') + R"(.msb"})", "mesh file \"" + std::string(126, 'm') + ".msb\" is 130 bytes; the maximum is 128"},
      {R"({"pass": "a.png"})", "the screen for map \"pass\" is \"a.png\", which is not a .msb mesh"},
      {R"({"002_Pass": "a.msb", "Maps/002_pass.map": "b.msb"})", "screens.json lists map \"pass\" twice"},
  };
  for (const auto& [json, error] : cases) {
    auto r = screens::parse_screens_json(bytes_of(json));
    EXPECT_EQ(r.ok() ? "(accepted)" : r.error(), error) << json;
  }
  EXPECT_TRUE(screens::parse_screens_json(bytes_of("{")).error().starts_with("not valid JSON: "));

  // A later mod's mesh wins.
  EXPECT_EQ(wardweave::merge_screens({{{"a", "1.msb"}, {"b", "2.msb"}}, {{"a", "3.msb"}}}),
            (screens::ScreenTable{{"a", "3.msb"}, {"b", "2.msb"}}));
}

TEST(WardweaveScreens, ReadFromTheModsFolder) {
  Scratch dir;
  dir.write("m/wardweave/Screens.JSON", R"({"001_x": "x.msb"})");
  auto table = wardweave::read_screens(ModFiles::folder(dir / "m"), "m");
  ASSERT_TRUE(table.ok()) << table.error();
  EXPECT_EQ(*table, (screens::ScreenTable{{"x", "x.msb"}}));
  EXPECT_TRUE(wardweave::read_screens(ModFiles::folder(dir / "none"), "none")->empty());

  dir.write("bad/wardweave/screens.json", R"({"x": 1})");
  EXPECT_EQ(wardweave::read_screens(ModFiles::folder(dir / "bad"), "bad").error(),
            "mod \"bad\": wardweave/screens.json: the screen for map \"x\" must be a string, got 1");
}

BuildingFootprint hut() {
  BuildingFootprint fp;
  fp.id = 40;
  fp.name_id = 100;
  fp.description_id = 101;
  fp.race = 2;
  fp.flags = 3;
  fp.health = 900;
  fp.slot_count = 4;
  fp.can_enter = true;
  fp.building_required = 5;
  fp.center_x = -7;
  fp.center_y = 8;
  fp.collisions = {CollisionPoly{{{0, 0}, {10, 0}, {10, 10}}, true}};
  fp.resources = {ResourceCost{"wood", 30}, ResourceCost{"gold", 9}};
  return fp;
}

TEST(WardweaveBuildings, ThreeOverlaysPerBuilding) {
  Strings warnings;
  auto overlays = wardweave::building_overlays(hut(), "wardweave/m/buildings/hut.json", &warnings);
  ASSERT_TRUE(overlays.ok()) << overlays.error();
  ASSERT_EQ(overlays->size(), 3u);
  const TextOverlay& b = (*overlays)[0];
  EXPECT_EQ(b.chunk, 2029);
  ASSERT_EQ(b.rows.size(), 1u);
  std::vector<std::pair<std::string_view, std::int64_t>> fields;
  for (const FieldSet& f : b.rows[0].fields) fields.emplace_back(f.name, std::get<std::int64_t>(f.value));
  const std::vector<std::pair<std::string_view, std::int64_t>> want = {
      {"BuildingID", 40}, {"RaceID", 2},  {"WorkerPlaces", 1}, {"MaxWorkers", 4},          {"LifePoints", 900},
      {"StringID", 100},  {"CenterOfRotationX", -7}, {"CenterOfRotationY", 8}, {"OutlineCount", 1},
      {"SpecialWalkJobDuration", 0}, {"DependentBuildingID", 5}, {"AngleOffset", 0}, {"UIExtTTId", 101}, {"Flags", 3}};
  EXPECT_EQ(fields, want);

  const TextOverlay& p = (*overlays)[1];
  EXPECT_EQ(p.chunk, 2030);
  const OutlineSet outline{40, {OutlineRow{OverlayRow{40, {{"OutlineID", std::int64_t{1}}, {"bCastShadow", std::int64_t{1}}}},
                                           {{0, 0}, {10, 0}, {10, 10}}}}};
  EXPECT_EQ(p.outline_sets, std::vector<OutlineSet>{outline});

  // An unknown resource keeps its row as good 0, amount 0, and says so.
  const TextOverlay& c = (*overlays)[2];
  EXPECT_EQ(c.chunk, 2031);
  const RowSet costs{40, {OverlayRow{40, {{"GoodID", std::int64_t{1}}, {"Amount", std::int64_t{30}}}},
                          OverlayRow{40, {{"GoodID", std::int64_t{0}}, {"Amount", std::int64_t{0}}}}}};
  EXPECT_EQ(c.row_sets, std::vector<RowSet>{costs});
  EXPECT_EQ(warnings, Strings{"wardweave/m/buildings/hut.json: unknown resource type \"gold\"; its cost line is kept as good 0 with amount 0"});

  BuildingFootprint bare;
  bare.id = 3;
  auto empty = wardweave::building_overlays(bare, "x");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE((*empty)[1].outline_sets[0].rows.empty());
  EXPECT_TRUE((*empty)[2].row_sets[0].rows.empty());

  auto two = hut();
  two.collisions[0].points.pop_back();
  EXPECT_EQ(wardweave::building_overlays(two, "f.json").error(), "f.json: collision 0 has 2 points; the range is 3..=255");
  auto wide = hut();
  wide.collisions.push_back(CollisionPoly{{{0, 0}, {1, 40000}, {40000, 1}}, false});
  EXPECT_EQ(wardweave::building_overlays(wide, "f.json").error(), "f.json: collision 1 y 40000 is outside i16");

  EXPECT_EQ(wardweave::resource_id("moonsilver"), 4);
  EXPECT_EQ(wardweave::resource_id("lenya"), 19);
  EXPECT_EQ(wardweave::resource_id("Iron"), 0);
}

TEST(WardweaveBuildings, OnlyTheModsOwnGroupIsRead) {
  Scratch dir;
  dir.write("m/wardweave/MyMod/buildings/b.json", R"({"id": 2})");
  dir.write("m/wardweave/mymod/buildings/a.json", R"({"id": 1, "resources": {"list": [{"type": "gold", "amount": 3}]}})");
  dir.write("m/wardweave/other/buildings/c.json", R"({"id": 3})");
  dir.write("m/wardweave/campaigns/x/c.json", "{}");
  dir.write("m/wardweave/campaigns/c.json", "{}");
  dir.write("m/wardweave/plugin.ASI", "x");
  dir.write("m/wardweave/readme.txt", "x");
  const ModFiles files = ModFiles::folder(dir / "m");
  Strings warnings;
  auto overlays = wardweave::read_building_overlays(files, "mymod", &warnings);
  ASSERT_TRUE(overlays.ok()) << overlays.error();
  ASSERT_EQ(overlays->size(), 6u);
  // Paths sort by their lower-case form whatever the group's letter case.
  EXPECT_EQ((*overlays)[0].rows[0].key, 1u);
  EXPECT_EQ((*overlays)[3].rows[0].key, 2u);
  EXPECT_EQ(warnings.size(), 1u);

  EXPECT_EQ(wardweave::unknown_format_warnings(files, "mymod"),
            (Strings{"mod \"mymod\": unknown Wardweave format: wardweave/campaigns (not read by Wardweave 5.0.2-RC)",
                     "mod \"mymod\": unknown Wardweave format: wardweave/other (not read by Wardweave 5.0.2-RC)",
                     "mod \"mymod\": wardweave/mymod/buildings/a.json: unknown resource type \"gold\"; its cost line is kept "
                     "as good 0 with amount 0",
                     "mod \"mymod\": native Wardweave plugin (.rwm/.asi) is not loaded; port its behaviour to Lua or data"}));

  dir.write("m/wardweave/mymod/buildings/z.json", R"({"id": 1})");
  EXPECT_EQ(wardweave::read_building_overlays(files, "mymod").error(),
            "mod \"mymod\": wardweave/mymod/buildings/z.json: building id 1 is declared by more than one JSON");
  dir.write("m/wardweave/mymod/buildings/z.json", R"({"id": 9, "collisions": [{"points": [{"x": 1, "y": 1}]}]})");
  EXPECT_EQ(wardweave::read_building_overlays(files, "mymod").error(),
            "wardweave/mymod/buildings/z.json: collision 0 has 1 points; the range is 3..=255");
  dir.write("m/wardweave/mymod/buildings/z.json", R"({"id": "9"})");
  EXPECT_EQ(wardweave::read_building_overlays(files, "mymod").error(),
            "mod \"mymod\": wardweave/mymod/buildings/z.json: \"id\" must be a number, got \"9\"");

  EXPECT_TRUE(wardweave::unknown_format_warnings(ModFiles::folder(dir / "none"), "none").empty());
}

TEST(WardweaveBuildings, TooManyFiles) {
  Scratch dir;
  for (int i = 0; i < 4'100; ++i) dir.write("m/wardweave/x/f" + std::to_string(i) + ".json", "");
  const ModFiles files = ModFiles::folder(dir / "m");
  EXPECT_EQ(wardweave::json_paths(files, "m").error(), "mod \"m\": 4100 Wardweave JSON files; the maximum is 4096");
  const Strings warnings = wardweave::unknown_format_warnings(files, "m");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "mod \"m\": wardweave has 4100 files; only the first 4096 are inspected");
  EXPECT_EQ(warnings[1], "mod \"m\": unknown Wardweave format: wardweave/x (not read by Wardweave 5.0.2-RC)");
}

}  // namespace
}  // namespace rw_mod
