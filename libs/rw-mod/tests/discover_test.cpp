#include "rw/mod/discover.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rw/mod/package.hpp"

namespace rw_mod {
namespace {

using test::bytes_of;
using test::Scratch;
namespace fs = std::filesystem;

TEST(HashDir, EmptyFolderAndBound) {
  Scratch dir;
  auto empty = discover::hash_dir(dir.root());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->hash, "cbf29ce484222325");
  EXPECT_EQ(empty->files, 0u);
  auto missing = discover::hash_dir(dir / "nope");
  EXPECT_EQ(missing->hash, "cbf29ce484222325");

  // A sparse file one byte above the bound fails before anything is read.
  const auto big = dir.write("big.bin", "");
  fs::resize_file(big, discover::kHashBound + 1);
  auto over = discover::hash_dir(dir.root());
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().kind(), rw_core::ErrorKind::Limit);
  EXPECT_EQ(over.error().context(), std::vector<std::string>{big.string() + " is 536870913 bytes; the hash bound is 536870912"});
}

TEST(HashDir, SymlinksAreNotHashed) {
  Scratch dir;
  dir.write("m/a.txt", "a");
  auto before = discover::hash_dir(dir / "m");
  fs::create_symlink(dir / "m/a.txt", dir / "m/link.txt");
  auto after = discover::hash_dir(dir / "m");
  EXPECT_EQ(before->hash, after->hash);
  EXPECT_EQ(after->files, 1u);
}

TEST(ScanModFolder, KeepsFoldersAndPackagesInPathOrder) {
  Scratch dir;
  dir.write("mods/b/rwmod.json", R"({"id": "b"})");
  dir.write("mods/a.ELPAK", "broken");
  dir.write("mods/notes.txt", "x");
  dir.mkdir("mods/c.elpak");
  const auto found = discover::scan_mod_folder(dir / "mods");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].path.filename(), "a.ELPAK");
  EXPECT_TRUE(found[0].package && found[0].error && !found[0].manifest);
  EXPECT_EQ(found[1].manifest->id, "b");
  EXPECT_FALSE(found[1].package);
  EXPECT_EQ(found[2].path.filename(), "c.elpak");
  EXPECT_TRUE(found[2].package && found[2].error);
}

TEST(MountPlan, ReportsFailuresAndShadowedKeys) {
  Scratch dir;
  for (int i = 0; i < 60; ++i) {
    dir.write("base/k" + std::to_string(i), "base");
    dir.write("mod/k" + std::to_string(i), "mod");
  }
  rw_io::vfs::Vfs vfs;
  discover::MountPlan plan;
  plan.add(dir / "base", "base tree", discover::MountKind::BaseTree);
  plan.add(dir / "missing.pak", "gone", discover::MountKind::ModArchive);
  plan.add(dir / "mod", "mod loose", discover::MountKind::ModTree);
  plan.add(dir / "root.pack", "root", discover::MountKind::RootPack);
  const auto report = discover::apply(vfs, plan);
  ASSERT_EQ(report.mounted.size(), 4u);
  EXPECT_TRUE(report.mounted[0].mount && report.mounted[2].mount);
  EXPECT_EQ(report.mounted[0].keys, 60u);
  EXPECT_FALSE(report.mounted[1].mount);
  ASSERT_EQ(report.errors.size(), 2u);
  EXPECT_TRUE(report.errors[0].starts_with("gone: rw error [")) << report.errors[0];
  EXPECT_EQ(report.errors[1], "root: rw error [io]: " + (dir / "root.pack").string() + " is missing");
  EXPECT_EQ(report.shadowed_count, 60u);
  ASSERT_EQ(report.shadowed.size(), 50u);
  EXPECT_EQ(report.shadowed[0].first, "base tree");
  EXPECT_EQ(report.shadowed[0].by, "mod loose");
  EXPECT_EQ(report.keys, 60u);
  EXPECT_EQ(report.mount_ids().size(), 2u);
  EXPECT_EQ(discover::shadowed_by_mounts(vfs, {*report.mounted[2].mount}), 60u);
  EXPECT_EQ(discover::shadowed_by_mounts(vfs, {}), 0u);
}

TEST(MountPlan, MountsMadeBeforeThePlanAreNamedById) {
  Scratch dir;
  dir.write("one/k", "1");
  dir.write("two/k", "2");
  rw_io::vfs::Vfs vfs;
  const auto first = *vfs.add_directory("", dir / "one");
  const auto second = *vfs.add_directory("", dir / "two");
  const auto report = discover::apply(vfs, {});
  ASSERT_EQ(report.shadowed.size(), 1u);
  EXPECT_EQ(report.shadowed[0].first, "mount " + std::to_string(first));
  EXPECT_EQ(report.shadowed[0].by, "mount " + std::to_string(second));
}

}  // namespace
}  // namespace rw_mod
