#include <gtest/gtest.h>

#include <stdexcept>

#include "rw/assets/bob.hpp"
#include "rw/io/pak.hpp"
#include "rw/render/scene/art.hpp"
#include "scene/art_support.hpp"

namespace {

using art_support::add_table;
using art_support::db_row;
using art_support::GameFolder;
using rw_render::art::Art;
using rw_render::art::ItemArt;
using rw_render::texture_source::Prefetched;
namespace art = rw_render::art;

constexpr const char* kItems = R"(return {
  [1] = { meshmalecold = "<undefined>" },
  [2] = { animset = "walk" },
  ["12"] = { meshmalecold = "sword_m", meshfemalecold = "<undefined>", animset = "blade", subcat = 300, cat = 12.9, race = -4 },
  x = { meshmalecold = "skipped" },
  [70000] = { meshfemalecold = "far_f", race = 70000 },
  [5] = { meshmalecold = "first" },
  [5.9] = { meshmalecold = "second" },
})";

rw_data::Database creature_database() {
  rw_data::Database db;
  add_table(db, 2015, {db_row(2015, {{"ItemID", 12}, {"WeaponMaterial", 3}}),
                       db_row(2015, {{"ItemID", 12}, {"WeaponMaterial", 4}}),
                       db_row(2015, {{"ItemID", 99}, {"WeaponMaterial", 7}})});
  add_table(db, 2025, {db_row(2025, {{"UnitID", 1}, {"SlotType", 2}, {"ItemID", 9}}),
                       db_row(2025, {{"UnitID", 1}, {"SlotType", 1}, {"ItemID", 8}}),
                       db_row(2025, {{"UnitID", 1}, {"SlotType", 1}, {"ItemID", 5}}),
                       db_row(2025, {{"UnitID", 1}, {"SlotType", 1}, {"ItemID", 5}})});
  add_table(db, 2005, {db_row(2005, {{"CreoID", 100}, {"Scaling", 30}, {"Flags", 3}, {"Head", 7}}),
                       db_row(2005, {{"CreoID", 101}, {"Scaling", 250}, {"Flags", 2}, {"Head", 0}}),
                       db_row(2005, {{"CreoID", 102}, {"Scaling", 0}, {"Flags", 0}, {"Head", 0}}),
                       db_row(2005, {{"CreoID", 103}, {"Scaling", 120}, {"Flags", 1}, {"Head", 9}})});
  add_table(db, 2024, {db_row(2024, {{"UnitID", 10}, {"CreoID", 100}}), db_row(2024, {{"UnitID", 11}, {"CreoID", 101}}),
                       db_row(2024, {{"UnitID", 12}, {"CreoID", 102}}), db_row(2024, {{"UnitID", 13}, {"CreoID", 103}}),
                       // a later record whose creature has neither scaling nor head keeps unit 13's values
                       db_row(2024, {{"UnitID", 13}, {"CreoID", 102}}), db_row(2024, {{"UnitID", 14}, {"CreoID", 555}})});
  return db;
}

}  // namespace

TEST(Art, BuildsTheItemHeadAndRaceTables) {
  GameFolder game;
  game.add("script/sql_item.lua", kItems);
  game.add("script/sql_head.lua", R"(return { [3] = {}, [4] = { meshmale = "hm", meshfemale = "<undefined>" }, y = {} })");
  game.add("script/sql_race.lua", R"(return { [1] = { equipmentscaling = 110 }, [2] = { other = 1 }, [1.5] = { equipmentscaling = "120" } })");
  const Art a = art_support::make_art(game, creature_database());

  EXPECT_FALSE(a.items.contains(1));
  EXPECT_FALSE(a.items.contains(2));
  ASSERT_TRUE(a.items.contains(12));
  EXPECT_EQ(a.items.at(12), (ItemArt{"sword_m", "", "blade", 0, 4, 255, 12}));
  ASSERT_TRUE(a.items.contains(65535));
  EXPECT_EQ(a.items.at(65535).mesh_female_cold, "far_f");
  EXPECT_EQ(a.items.at(65535).race, 65535);
  EXPECT_EQ(a.items.at(5).mesh_male_cold, "second");  // 5.9 is item 5 too; the later pair wins
  EXPECT_EQ(a.items.size(), 3u);

  EXPECT_EQ(a.heads, (std::map<std::uint16_t, std::pair<std::string, std::string>>{{3, {"", ""}}, {4, {"hm", ""}}}));
  EXPECT_EQ(a.race_scaling, (std::map<std::uint16_t, std::uint16_t>{{1, 120}}));

  using Equipment = std::vector<std::pair<std::uint8_t, std::uint16_t>>;
  EXPECT_EQ(a.unit_equipment.at(1), (Equipment{{1, 5}, {1, 5}, {1, 8}, {2, 9}}));
}

TEST(Art, BuildsTheUnitTablesFromTheCreatures) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  const Art a = art_support::make_art(game, creature_database());
  EXPECT_EQ(a.unit_scale(10), 0.5f);
  EXPECT_EQ(a.unit_scale(11), 2.0f);
  EXPECT_FALSE(a.unit_scales.contains(12));
  EXPECT_EQ(a.unit_scale(12), 1.0f);
  EXPECT_EQ(a.unit_scale(13), 1.2f);
  EXPECT_EQ(a.unit_scale(999), 1.0f);
  for (std::uint16_t unit : {10, 11, 12, 13, 14, 999}) EXPECT_EQ(a.unit_clip_scale(unit), a.unit_scale(unit)) << unit;
  EXPECT_EQ(a.flag_units, (std::set<std::uint16_t>{10, 13}));
  EXPECT_EQ(a.unit_heads, (std::map<std::uint16_t, std::uint16_t>{{10, 7}, {13, 9}}));
}

TEST(Art, MissingTablesAndFilesLeaveTheirTablesEmpty) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  const Art a = art_support::make_art(game);
  EXPECT_TRUE(a.race_scaling.empty());
  EXPECT_TRUE(a.unit_equipment.empty() && a.unit_scales.empty() && a.unit_heads.empty() && a.flag_units.empty());
  EXPECT_EQ(a.items.at(1).weapon_material, 0);
  EXPECT_FALSE(a.streaming);
  EXPECT_EQ(a.load_stats, art::TextureLoadStats{});
  EXPECT_EQ(a.objects->get(), nullptr);

  GameFolder broken_race;
  art_support::add_minimal_tables(broken_race);
  broken_race.add("script/sql_race.lua", "return 5");
  EXPECT_TRUE(art_support::make_art(broken_race).race_scaling.empty());
}

TEST(Art, TheItemAndHeadFilesMustReturnTables) {
  GameFolder no_items;
  no_items.add("script/sql_head.lua", "return {}");
  EXPECT_EQ(Art::from_vfs(no_items.vfs(), {}).error(), no_items.vfs().read_virtual("script/sql_item.lua").error());

  GameFolder number_head;
  number_head.add("script/sql_item.lua", "return {}");
  number_head.add("script/sql_head.lua", "return 5");
  EXPECT_EQ(Art::from_vfs(number_head.vfs(), {}).error(),
            rw_core::Error(rw_core::ErrorKind::Schema, "script/sql_head.lua returns no table"));
}

TEST(Art, PicksALandscapeTexturePerIsland) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  for (const char* name : {"landscape_island_012.dds", "landscape_island_012d.dds", "landscape_island_007d.dds",
                           "landscape_island_12.dds", "landscape_island_+13_a.dds", "landscape_island_+13_bb.dds",
                           "landscape_island_020_b.dds", "landscape_island_020_a.dds", "landscape_island_0x1.dds",
                           "landscape_island_014.tga"}) {
    game.add(std::string("texture/") + name, "x");
  }
  const Art a = art_support::make_art(game);
  EXPECT_EQ(a.landscape_names, (std::map<std::uint16_t, std::string>{
                                   {7, "texture/landscape_island_007d.dds"},
                                   {12, "texture/landscape_island_012.dds"},
                                   {13, "texture/landscape_island_+13_a.dds"},
                                   {20, "texture/landscape_island_020_a.dds"},
                               }));
}

TEST(Art, LooksUpFilesAndMeshes) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  game.add("mesh/rock.msb", "m");
  game.add("skinning/b20/knight.msb", "k");
  const Art a = art_support::make_art(game);
  EXPECT_TRUE(a.mesh_exists("rock"));
  EXPECT_TRUE(a.mesh_exists("knight"));
  EXPECT_FALSE(a.mesh_exists("tree"));
  EXPECT_EQ(a.read("MESH\\Rock.msb"), art_support::bytes_of("m"));
  EXPECT_EQ(a.read("mesh/none.msb"), std::nullopt);
  EXPECT_TRUE(a.exists("mesh/rock.msb"));
}

TEST(Art, MoviesAreReadOncePerName) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  game.add("anim/broken.bob", "not a clip");
  const Art a = art_support::make_art(game);
  EXPECT_EQ(a.movie("anim/missing.bob"), std::nullopt);
  EXPECT_EQ(a.movie("anim/broken.bob"), std::nullopt);
  // The misses are remembered: a clip that appears afterwards is not read.
  game.add("anim/broken.bob", art_support::Bytes{});
  EXPECT_EQ(a.movie("anim/missing.bob"), std::nullopt);
  auto cache = a.figures->lock();
  EXPECT_EQ(cache->movies.size(), 2u);
  EXPECT_FALSE(cache->movies.at("anim/missing.bob").has_value());
}

TEST(Art, LoadingLocksAreSharedPerNameUntilTheCacheIsPoisoned) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  const Art a = art_support::make_art(game);
  const Art copy = a.clone();
  const auto first = Art::loading_lock(a.figures, "knight");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Art::loading_lock(copy.figures, "knight"), first);
  EXPECT_NE(Art::loading_lock(a.figures, "rock"), first);

  EXPECT_THROW(
      {
        auto held = a.figures->lock();
        throw std::runtime_error("a holder failed");
      },
      std::runtime_error);
  EXPECT_TRUE(a.figures->is_poisoned());
  EXPECT_EQ(Art::loading_lock(a.figures, "knight"), nullptr);
  // The clip lookup goes on without the cache.
  EXPECT_EQ(a.movie("anim/missing.bob"), std::nullopt);
  EXPECT_FALSE(a.figures->lock()->movies.contains("anim/missing.bob"));
}

TEST(Art, ReleasingAPlainCopyCancelsTheSharedReadAhead) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  Art a = art_support::make_art(game);
  a.load_stats.block_textures = 3;
  const auto job = std::make_shared<Prefetched>(std::vector<std::string>{"rock"}, 0);
  a.prefetched.install(job);

  {
    const Art detached = a.detached();
    EXPECT_EQ(detached.load_stats, art::TextureLoadStats{});
    EXPECT_FALSE(detached.prefetched);
    EXPECT_EQ(detached.figures, a.figures);
  }
  EXPECT_FALSE(job->cancelled);

  {
    const Art copy = a.clone();
    EXPECT_EQ(copy.load_stats.block_textures, 3u);
    EXPECT_EQ(copy.prefetched.get(), job);
  }
  EXPECT_TRUE(job->cancelled);

  // A moved-from store releases nothing.
  const auto second = std::make_shared<Prefetched>(std::vector<std::string>{"rock"}, 0);
  a.prefetched.install(second);
  { const Art moved = std::move(a); }
  EXPECT_TRUE(second->cancelled);
}

TEST(Art, StreamingOnEndsTheReadAhead) {
  GameFolder game;
  art_support::add_minimal_tables(game);
  Art a = art_support::make_art(game);
  const auto job = std::make_shared<Prefetched>(std::vector<std::string>{"rock"}, 0);
  a.prefetched.install(job);
  a.set_streaming(false);
  EXPECT_FALSE(job->cancelled);
  EXPECT_TRUE(a.prefetched);
  a.set_streaming(true);
  EXPECT_TRUE(job->cancelled);
  EXPECT_FALSE(a.prefetched);
  // While streaming, no read-ahead starts.
  EXPECT_TRUE(a.prefetch_textures({"rock"}).ok());
  EXPECT_FALSE(a.prefetched);
}

TEST(Art, SortsArchivePathsForMounting) {
  std::vector<std::filesystem::path> paths = {"b.pak", "rw10.pak", "a.pak", "rw2.pak"};
  std::vector<std::filesystem::path> expected = paths;
  rw_io::sort_mount_order(expected);
  Art::sort_paks(paths);
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(art::mount_name(art::Mount::Spine1), "Spine1");
}

TEST(Art, LoadStatsSumsSaturate) {
  art::TextureLoadStats a;
  a.block_bytes = UINT64_MAX - 1;
  a.block_textures = UINT32_MAX;
  art::TextureLoadStats b;
  b.block_bytes = 5;
  b.block_textures = 1;
  b.load_nanos = 7;
  a.merge(b);
  EXPECT_EQ(a.block_bytes, UINT64_MAX);
  EXPECT_EQ(a.block_textures, UINT32_MAX);
  EXPECT_EQ(a.load_nanos, 7u);
}
