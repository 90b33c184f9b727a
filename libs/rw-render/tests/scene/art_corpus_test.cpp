// A store built from a retail install. Needs RUNEWARDEN_CORPUS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "rw/assets/gamedata_mount.hpp"
#include "rw/core/text.hpp"
#include "rw/data/database.hpp"
#include "rw/io/vfs.hpp"
#include "rw/render/scene/art.hpp"

namespace {

namespace fs = std::filesystem;

// The install's database file, found by name in any letter case.
std::optional<fs::path> find_database(const fs::path& root) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it.depth() > 3) {
      it.disable_recursion_pending();
      continue;
    }
    if (rw_core::ascii_lower(it->path().filename().string()) == "gamedata.cff" && it->is_regular_file()) {
      return it->path();
    }
  }
  return std::nullopt;
}

}  // namespace

TEST(ArtCorpus, BuildsTheStoreFromARetailInstall) {
  const char* root = std::getenv("RUNEWARDEN_CORPUS");
  if (!root || !*root) GTEST_SKIP() << "RUNEWARDEN_CORPUS is not set";
  rw_io::vfs::Vfs vfs;
  const auto mounted = rw_assets::gamedata::mount_install_base(vfs, root, "");
  ASSERT_TRUE(mounted.ok()) << mounted.error().display();
  const auto db_path = find_database(root);
  ASSERT_TRUE(db_path) << "no GameData.cff under " << root;
  const auto db = rw_data::Database::load(*db_path);
  ASSERT_TRUE(db.ok()) << db.error().display();

  const auto art = rw_render::art::Art::from_vfs(std::move(vfs), *db);
  ASSERT_TRUE(art.ok()) << art.error().display();
  EXPECT_FALSE(art->items.empty());
  EXPECT_FALSE(art->heads.empty());
  EXPECT_FALSE(art->unit_equipment.empty());
  EXPECT_FALSE(art->landscape_names.empty());
  for (const auto& [unit, scale] : art->unit_scales) {
    EXPECT_GE(scale, 0.5f) << unit;
    EXPECT_LE(scale, 2.0f) << unit;
  }
  RecordProperty("items", static_cast<int>(art->items.size()));
  RecordProperty("units", static_cast<int>(art->unit_scales.size()));
}
