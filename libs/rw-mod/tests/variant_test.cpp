#include "rw/mod/variant.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures.hpp"
#include "rw/mod/package.hpp"

namespace rw_mod {
namespace {

using test::Scratch;
namespace fs = std::filesystem;

TEST(Identity, FilesAndTrees) {
  Scratch dir;
  EXPECT_EQ(variant::file_identity(dir.write("ReadMe.TXT", "123456789012")), "e0bfeec309fe499c");
  EXPECT_EQ(variant::file_identity(dir / "x"), test::fnv_hex(std::string("x\0" "0", 3)));
  EXPECT_EQ(variant::file_identity(dir.write("a/README.txt", "abcdefghijkl")), "e0bfeec309fe499c");

  dir.write("tree/A.txt", "abc");
  dir.write("tree/Sub/B.TXT", "abcde");
  EXPECT_EQ(variant::tree_identity(dir / "tree"), "3090baa797370b73");
  dir.write("tree/late.txt", "x");  // remembered for the life of the process
  EXPECT_EQ(variant::tree_identity(dir / "tree"), "3090baa797370b73");
  EXPECT_EQ(variant::tree_identity(dir.mkdir("empty")), "cbf29ce484222325");
  EXPECT_EQ(variant::tree_identity(dir / "absent"), "cbf29ce484222325");
}

TEST(Identity, TreeDepthBound) {
  Scratch dir;
  std::string deep;
  for (int i = 0; i < 32; ++i) deep += "d/";
  dir.write("t32/" + deep + "f", "1");
  dir.write("t33/" + deep + "d/f", "1");
  EXPECT_NE(variant::tree_identity(dir / "t32"), "cbf29ce484222325");
  EXPECT_EQ(variant::tree_identity(dir / "t33"), "cbf29ce484222325");
}

TEST(Variants, ListingNotesAndLimits) {
  Scratch dir;
  auto overhaul = [&](const std::string& folder, const std::string& id, bool game = true) {
    dir.write("mods/" + folder + "/rwmod.json", R"({"id": ")" + id + R"(", "kind": "overhaul", "version": "2.0"})");
    if (game) dir.mkdir("mods/" + folder + "/game");
  };
  overhaul("a", "x");
  overhaul("b", "x");
  overhaul("c", "nogame", false);
  dir.write("mods/d/rwmod.json", R"({"id": "plain"})");
  const auto pkg = *package::build("p", "1", std::nullopt,
                                   {{"rwmod.json", test::bytes_of(R"({"id": "p", "kind": "overhaul"})")}});
  dir.write("mods/e.elpak", pkg);
  const VariantScan scan = variant::list(dir.root());
  ASSERT_EQ(scan.variants.size(), 2u);
  EXPECT_EQ(scan.variants[0].id, "x");
  EXPECT_EQ(scan.variants[0].game_dir, dir / "mods/a/game");
  EXPECT_EQ(scan.variants[0].version, "2.0");
  EXPECT_EQ(scan.variants[1].id, "p");
  EXPECT_EQ(scan.variants[1].game_dir, dir / "mods/e.elpak");
  EXPECT_EQ(scan.notes, (std::vector<std::string>{
                            (dir / "mods/b").string() + ": id \"x\" is already used by " + (dir / "mods/a").string(),
                            (dir / "mods/c").string() + ": an overhaul keeps its files in a \"game\" folder; there is none"}));
  EXPECT_EQ(variant::find(dir.root(), "p")->dir, dir / "mods/e.elpak");
  EXPECT_FALSE(variant::find(dir.root(), "plain"));

  Scratch many;
  for (int i = 0; i < 34; ++i) {
    const std::string name = "v" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    many.write("mods/" + name + "/rwmod.json", R"({"id": ")" + name + R"(", "kind": "overhaul"})");
    many.mkdir("mods/" + name + "/game");
  }
  const VariantScan full = variant::list(many.root());
  EXPECT_EQ(full.variants.size(), 32u);
  EXPECT_EQ(full.notes, std::vector<std::string>{(many / "mods/v32").string() + ": more than 32 overhauls; the rest are not listed"});
}

TEST(Variants, OverridePackages) {
  Scratch dir;
  for (int i = 0; i < 65; ++i) dir.write("o/p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".elpak", "");
  dir.write("o/CAPS.ELPAK", "");
  dir.mkdir("o/folder.elpak");
  dir.write("o/sub/deep.elpak", "");
  const auto paks = variant::paks_in(dir / "o");
  ASSERT_EQ(paks.size(), 64u);
  EXPECT_EQ(paks[0].filename(), "CAPS.ELPAK");
  EXPECT_EQ(paks[63].filename(), "p62.elpak");
  EXPECT_TRUE(variant::paks_in(dir / "missing").empty());
}

TEST(Variants, ActiveIdFromTheEnvironmentUntilSet) {
  ::setenv("EMBERLANE_VARIANT", "   ", 1);
  EXPECT_FALSE(variant::active_id());
  ::setenv("EMBERLANE_VARIANT", "  hd  ", 1);
  EXPECT_EQ(variant::active_id(), "hd");
  variant::set_active(std::nullopt);  // the plain game
  EXPECT_FALSE(variant::active_id());
  variant::set_active(" x ");
  EXPECT_EQ(variant::active_id(), " x ");
  ::unsetenv("EMBERLANE_VARIANT");
}

}  // namespace
}  // namespace rw_mod
