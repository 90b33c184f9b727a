#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../rw-data/tests/cff_fixture.hpp"
#include "fixtures.hpp"
#include "rw/mod/dboverlay.hpp"
#include "rw/mod/wardweave.hpp"

namespace rw_mod {
namespace {

using test::bytes_of;
using test::Scratch;
namespace fs = std::filesystem;
using Members = std::vector<std::pair<std::string, std::string>>;

rw_data::Database base_database() {
  cff::Bytes spells(76 * 2, 0);
  cff::put_u16(spells, 0, 11);
  cff::put_u16(spells, 76, 12);
  cff::Bytes buildings(23, 0);
  cff::put_u16(buildings, 0, 40);
  return rw_data::Database::parse(cff::container({{2002, spells}, {2029, buildings}, {2030, cff::outline_row(40, 1, {{1, 1}, {2, 2}, {3, 3}})}}))
      .value();
}

LoadPlan plan_of(const std::vector<std::pair<std::string, fs::path>>& mods) {
  LoadPlan plan;
  for (const auto& [id, dir] : mods) {
    PlannedMod m;
    m.order = plan.mods.size();
    m.id = id;
    m.directory = dir;
    plan.mods.push_back(std::move(m));
  }
  return plan;
}

std::string error_of(const rw_core::Result<std::vector<TextOverlay>>& r) { return r.ok() ? "(read)" : r.error().display(); }

TEST(ModDatabaseOverlays, FolderFileNames) {
  Scratch dir;
  dir.write("m/data/2002.json", R"({"rows": []})");
  dir.write("m/data/900.json", R"({"rows": []})");
  dir.write("m/data/readme.txt", "x");
  const ModFiles files = ModFiles::folder(dir / "m");
  EXPECT_EQ(error_of(loadorder::read_overlay_folder(files, "m", "data")),
            "rw error [schema]: mod \"m\": data/readme.txt is not named <chunk id>.json");
  fs::remove(dir / "m/data/readme.txt");
  EXPECT_EQ(error_of(loadorder::read_overlay_folder(files, "m", "data")),
            "rw error [schema]: mod \"m\": data/900.json: chunk 900: no field map, so no row of it can be addressed by name");
  fs::remove(dir / "m/data/900.json");

  // "+2002.json" and "2002" are table 2002 and apply in name order; folders are not looked into.
  dir.write("m/data/+2002.json", R"({"rows": [{"key": 1, "fields": {"ManaUsage": 1}}]})");
  dir.write("m/data/2002", R"({"rows": [{"key": 1, "fields": {"ManaUsage": 2}}]})");
  dir.write("m/data/sub/bad.txt", "x");
  auto read = loadorder::read_overlay_folder(files, "m", "data");
  ASSERT_TRUE(read.ok()) << read.error().display();
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ(std::get<std::int64_t>((*read)[0].rows[0].fields[0].value), 1);
  EXPECT_EQ(std::get<std::int64_t>((*read)[1].rows[0].fields[0].value), 2);
  for (const char* bad : {"2002.JSON", "-1.json", "65536.json", "+.json"}) {
    const fs::path p = dir.write(std::string("m/data/") + bad, "{}");
    EXPECT_EQ(error_of(loadorder::read_overlay_folder(files, "m", "data")),
              std::string("rw error [schema]: mod \"m\": data/") + bad + " is not named <chunk id>.json");
    fs::remove(p);
  }

  dir.write("m/data/2002.json", R"({"rows": [{"key": 3, "fields": {"ManaUsage": 70000}}]})");
  EXPECT_EQ(error_of(loadorder::read_overlay_folder(files, "m", "data")),
            "rw error [schema]: mod \"m\": data/2002.json: chunk 2002 row 0: field \"ManaUsage\": 70000 is outside 0..=65535");
  EXPECT_TRUE(loadorder::read_overlay_folder(files, "m", "absent")->empty());
}

// One mod with a data folder, an option-bound folder and Wardweave
// buildings, as a folder and as a package built from the same files.
const Members kMod = {
    {"rwmod.json", R"({"id": "ww", "options": [{"key": "hard"}, {"key": "soft"}],
                       "overlays": [{"option": "hard", "data": "data/hard"}, {"option": "soft", "data": "data/n"}]})"},
    {"data/2002.json", R"({"rows": [{"key": 12, "fields": {"ManaCost": 40}}]})"},
    {"data/hard/2002.json", R"({"rows": [{"key": 12, "fields": {"CastTime": 9}}]})"},
    {"data/n/2002.json", R"({"rows": [{"key": 11, "fields": {"CastTime": 5}}]})"},
    {"wardweave/ww/buildings/hut.json",
     R"({"id": 40, "health": 500, "collisions": [{"shadow": true, "points": [{"x": 0, "y": 0}, {"x": 4, "y": 0}, {"x": 4, "y": 4}]}],
         "resources": {"list": [{"type": "Wood", "amount": 12}]}})"},
    {"wardweave/WW/buildings/tower.json", R"({"id": 41, "can_enter": true})"},
    {"wardweave/screens.json", R"({"001_x": "x.msb"})"},
};

struct ModForms {
  Scratch dir;
  fs::path folder;
  fs::path pkg;
  ModForms() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
    for (const auto& [name, text] : kMod) {
      dir.write("ww/" + name, text);
      members.emplace_back(name, bytes_of(text));
    }
    folder = dir / "ww";
    pkg = dir.write("ww.elpak", *package::build("ww", "1", std::nullopt, members));
  }
};

std::vector<std::vector<cff::Bytes>> tables_of(const rw_data::Database& db) {
  std::vector<std::vector<cff::Bytes>> out;
  for (const auto& t : db.tables) {
    out.emplace_back();
    for (const auto& r : t.records) out.back().push_back(r.raw);
  }
  return out;
}

TEST(ModDatabaseOverlays, FolderAndPackageMergeAlike) {
  ModForms forms;
  std::vector<std::vector<TextOverlay>> overlays;
  for (const fs::path& p : {forms.folder, forms.pkg}) {
    auto files = ModFiles::open(p);
    ASSERT_TRUE(files.ok()) << files.error();
    auto data = loadorder::read_overlay_folder(*files, "ww", "data");
    auto buildings = wardweave::read_building_overlays(*files, "ww");
    ASSERT_TRUE(data.ok() && buildings.ok());
    overlays.push_back(*data);
    overlays.back().insert(overlays.back().end(), buildings->begin(), buildings->end());
  }
  EXPECT_EQ(overlays[0].size(), 7u);
  EXPECT_EQ(overlays[0], overlays[1]);

  auto lookup = [](std::string_view mod, std::string_view key) -> std::optional<std::int32_t> {
    if (mod == "ww" && key == "hard") return 7;  // clamped to 1
    return std::nullopt;
  };
  auto from_folder = loadorder::merge_overlays_with(plan_of({{"ww", forms.folder}}), base_database(), lookup);
  auto from_package = loadorder::merge_overlays_with(plan_of({{"ww", forms.pkg}}), base_database(), lookup);
  ASSERT_TRUE(from_folder.ok()) << from_folder.error().display();
  ASSERT_TRUE(from_package.ok()) << from_package.error().display();
  EXPECT_EQ(tables_of(from_folder->database), tables_of(from_package->database));
  EXPECT_EQ(from_folder->conflicts, from_package->conflicts);
  EXPECT_EQ(from_folder->deltas, from_package->deltas);

  const rw_data::Database& db = from_folder->database;
  EXPECT_EQ(db.table(2002)->records[1].u16("ManaUsage"), 40);
  EXPECT_EQ(db.table(2002)->records[1].u32("CastTime"), 9u);  // "hard" is on
  EXPECT_EQ(db.table(2002)->records[0].u32("CastTime"), 0u);  // "soft" defaults to off
  EXPECT_EQ(db.table(2029)->records.size(), 2u);
  EXPECT_EQ(db.table(2029)->records[0].u16("LifePoints"), 500);
  EXPECT_EQ(db.table(2029)->records[1].u8("WorkerPlaces"), 1);
  EXPECT_EQ(db.table(2030)->records[0].points(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{0, 0}, {4, 0}, {4, 4}}));
  EXPECT_EQ(db.table(2030)->records[0].u8("bCastShadow"), 1);
  ASSERT_NE(db.table(2031), nullptr);  // a new table, at the end
  EXPECT_EQ(db.tables.back().id, 2031);
  EXPECT_EQ(db.table(2031)->records[0].raw, (cff::Bytes{40, 0, 1, 12, 0}));
  ASSERT_EQ(from_folder->conflicts.size(), 1u);  // spell 12, written by the data and the bound folder
  EXPECT_EQ(from_folder->conflicts[0].writers[0].mod_id, "ww");
  EXPECT_EQ(from_folder->conflicts[0].writers[1].mod_id, "ww");

  // Without stored values "hard" is off and nothing else changes.
  auto plain = loadorder::merge_overlays_with(plan_of({{"ww", forms.folder}}), base_database(), nullptr);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->database.table(2002)->records[1].u32("CastTime"), 0u);
}

TEST(ModDatabaseOverlays, EmptyPlansAndFailures) {
  auto none = loadorder::merge_overlays_with(LoadPlan{}, base_database(), nullptr);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(tables_of(none->database), tables_of(base_database()));
  EXPECT_TRUE(none->deltas.empty());
  EXPECT_TRUE(none->conflicts.empty());
  EXPECT_TRUE(loadorder::ids(LoadPlan{}).empty());

  Scratch dir;
  dir.mkdir("plain");
  auto bare = loadorder::merge_overlays_with(plan_of({{"plain", dir / "plain"}}), base_database(), nullptr);
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare->deltas.empty());

  dir.write("broken.elpak", "not a package");
  auto broken = loadorder::merge_overlays_with(plan_of({{"plain", dir / "plain"}, {"broken", dir / "broken.elpak"}}), base_database(), nullptr);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().kind(), rw_core::ErrorKind::Io);
  EXPECT_TRUE(broken.error().context()[0].starts_with("mod \"broken\": ")) << broken.error().display();

  dir.write("badww/wardweave/badww/buildings/a.json", "[]");
  auto ww = loadorder::merge_overlays_with(plan_of({{"badww", dir / "badww"}}), base_database(), nullptr);
  ASSERT_FALSE(ww.ok());
  EXPECT_EQ(ww.error().display(),
            "rw error [schema]: mod \"badww\": wardweave/badww/buildings/a.json: a building file must be a single JSON object");

  dir.write("badman/rwmod.json", "{");
  auto man = loadorder::merge_overlays_with(plan_of({{"badman", dir / "badman"}}), base_database(), nullptr);
  ASSERT_FALSE(man.ok());
  EXPECT_EQ(man.error().kind(), rw_core::ErrorKind::Schema);
  EXPECT_TRUE(man.error().context()[0].starts_with("mod \"badman\": rwmod.json: ")) << man.error().display();

  const LoadPlan two = plan_of({{"a", "x"}, {"b", "y"}});
  EXPECT_EQ(loadorder::ids(two), (std::vector<std::string_view>{"a", "b"}));
}

}  // namespace
}  // namespace rw_mod
