#include "rw/mod/runtime.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures.hpp"
#include "rw/mod/package.hpp"

namespace rw_mod {
namespace {

using test::bytes_of;
using test::mod_package;
using test::Scratch;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

TEST(ModSet, PlainGame) {
  Scratch root;
  const ModSet set = ModSet::resolve_session(root.root(), std::nullopt, std::nullopt);
  EXPECT_TRUE(set.mods.empty());
  EXPECT_TRUE(set.notes.empty());
  EXPECT_EQ(set.plan.notes.size(), 1u);
  EXPECT_EQ(set.session_layers, 0u);
  rw_io::vfs::Vfs vfs;
  EXPECT_TRUE(set.mount(vfs).empty());
  EXPECT_EQ(set.hash(), "");
}

TEST(ModSet, ListProblemsBecomeNotes) {
  Scratch root;
  root.write("mods.json", R"({"mods": [{"id": "a", "path": "a"}, {"id": "b", "path": "b"}]})");
  root.write("a/rwmod.json", R"({"id": "a", "depends": ["zz"]})");
  root.mkdir("b");
  const ModSet set = ModSet::resolve_session(root.root(), std::nullopt, std::nullopt);
  EXPECT_TRUE(set.mods.empty());
  EXPECT_EQ(set.notes, (Strings{(root / "mods.json").string() + ": the mod list does not load (1 problem(s)); no mods are loaded",
                                "mods.json: mod \"a\" depends on \"zz\", which is not enabled"}));
  root.write("mods.json", "{");
  const ModSet broken = ModSet::resolve_session(root.root(), std::nullopt, std::nullopt);
  ASSERT_EQ(broken.notes.size(), 1u);
  EXPECT_TRUE(broken.notes[0].starts_with("mods.json: " + (root / "mods.json").string() + ": not valid JSON: "));
  EXPECT_TRUE(broken.notes[0].ends_with("; no mods are loaded"));
}

// A variant with two override packages, a campaign payload folder with one,
// and two listed mods: a package and a folder whose loose file shadows a
// member of the package before it.
TEST(ModSet, SessionLayersComeFirst) {
  Scratch root;
  root.write("mods/x/rwmod.json", R"({"id": "x", "kind": "overhaul", "version": "3.1"})");
  root.write("mods/x/game/units.txt", "variant");
  root.write("mods/x/overrides/a.elpak", mod_package("a", {{"ovr.txt", "a"}}));
  root.write("mods/x/overrides/b.elpak", mod_package("b", {{"ovr.txt", "b"}}));
  root.write("camp/overrides/c.elpak", mod_package("c", {{"camp.txt", "c"}}));
  root.write("p.elpak", mod_package("p", {{"shared.txt", "from package"}}));
  root.write("f/rwmod.json", R"({"id": "f", "version": "0.5"})");
  root.write("f/assets/shared.txt", "loose");
  root.write("mods.json", R"({"mods": [{"id": "p", "path": "p.elpak"}, {"id": "f", "path": "f"}]})");

  const ModSet set = ModSet::resolve_session(root.root(), "x", root / "camp");
  EXPECT_EQ(set.ids(), (Strings{"overhaul:x", "overhaul:x#a", "overhaul:x#b", "campaign:camp#c", "p", "f"}));
  EXPECT_EQ(set.session_layers, 4u);
  ASSERT_EQ(set.mods.size(), 6u);
  EXPECT_EQ(set.mods[1].order, 1u);
  EXPECT_EQ(set.mods[4].order, 4u);
  EXPECT_EQ(set.mods[5].order, 5u);
  EXPECT_EQ(set.mods[0].version, "3.1");
  EXPECT_EQ(set.mods[3].version, "0");
  EXPECT_EQ(set.mods[5].version, "0.5");
  EXPECT_EQ(set.mods[0].directory, root / "mods/x/game");
  EXPECT_EQ(set.mods[0].hash, variant::tree_identity(root / "mods/x/game"));
  EXPECT_EQ(set.mods[1].hash, variant::file_identity(root / "mods/x/overrides/a.elpak"));
  EXPECT_TRUE(set.mods[4].hash.empty());
  ASSERT_TRUE(set.variant);
  EXPECT_TRUE(set.notes.empty()) << set.notes[0];
  EXPECT_EQ(set.package_paths().size(), 4u);
  EXPECT_EQ(set.loose_roots(), (std::vector<fs::path>{root / "f/assets", root / "f", root / "mods/x/game"}));

  rw_io::vfs::Vfs vfs;
  const Strings lines = set.mount(vfs);
  EXPECT_EQ(vfs.read_virtual("shared.txt").value(), bytes_of("loose"));
  EXPECT_EQ(vfs.read_virtual("ovr.txt").value(), bytes_of("b"));
  EXPECT_EQ(vfs.read_virtual("units.txt").value(), bytes_of("variant"));
  // Each shadowed key names the mount that serves it in the end.
  EXPECT_EQ(lines, (Strings{"mods: overhaul:x#b package serves ovr.txt from overhaul:x#a package (the later mount wins)",
                            "mods: p package serves rwmod.json from overhaul:x#a package (the later mount wins)",
                            "mods: p package serves rwmod.json from overhaul:x#b package (the later mount wins)",
                            "mods: p package serves rwmod.json from campaign:camp#c package (the later mount wins)",
                            "mods: f loose tree (ours) serves shared.txt from p package (the later mount wins)"}))
      << ::testing::PrintToString(lines);
}

TEST(ModSet, MissingVariantAndPlanEntries) {
  Scratch root;
  const ModSet set = ModSet::resolve_session(root.root(), "nope", std::nullopt);
  EXPECT_EQ(set.notes, Strings{"game variant \"nope\" is not installed under " + (root / "mods").string() +
                               "; the original game runs"});
  EXPECT_FALSE(set.variant);

  root.write("m/assets.pak", "");
  root.mkdir("m/assets");
  ModSet one;
  one.mods.push_back(LoadedMod{0, "m", "1", root / "m", {}});
  one.mods.push_back(LoadedMod{1, "n", "1", root / "absent", {}});
  const auto plan = one.mount_plan();
  ASSERT_EQ(plan.entries.size(), 2u);
  EXPECT_EQ(plan.entries[0].label, "m assets.pak");
  EXPECT_TRUE(plan.entries[0].flag);
  EXPECT_EQ(plan.entries[1].label, "m loose tree (ours)");
  EXPECT_EQ(plan.entries[1].path, root / "m/assets");
  EXPECT_EQ(plan.entries[1].index, 1u);
}

// Folders and packages linked into a mod folder are not part of it, as its
// hash has it: they are neither mounted nor taken as the mod's roots.
TEST(ModSet, LinksInsideAModFolderAreNotMounted) {
  Scratch root;
  root.write("elsewhere/assets/x.txt", "linked");
  root.write("elsewhere/assets.pak", "");
  root.write("elsewhere/audio/theme.ogg", "linked");
  root.write("m/own.txt", "own");
  fs::create_symlink(root / "elsewhere/assets", root / "m/assets");
  fs::create_symlink(root / "elsewhere/assets.pak", root / "m/assets.pak");
  fs::create_symlink(root / "elsewhere/audio", root / "m/audio");
  ModSet set;
  set.mods.push_back(LoadedMod{0, "m", "1", root / "m", {}});
  const auto plan = set.mount_plan();
  ASSERT_EQ(plan.entries.size(), 1u);
  EXPECT_EQ(plan.entries[0].path, root / "m");
  EXPECT_EQ(set.loose_roots(), std::vector<fs::path>{root / "m"});
  rw_io::vfs::Vfs vfs;
  EXPECT_TRUE(set.mount(vfs).empty());
  EXPECT_EQ(vfs.read_virtual("own.txt").value(), bytes_of("own"));
  EXPECT_FALSE(vfs.read_virtual("x.txt").ok());
  EXPECT_FALSE(vfs.read_virtual("assets/x.txt").ok());
  rw_io::vfs::Vfs audio;
  EXPECT_TRUE(set.mount_audio(audio).empty());
  EXPECT_TRUE(audio.mounts().empty());
}

TEST(ModSet, ModsRootFromTheEnvironment) {
  ::setenv("EMBERLANE_MODS_ROOT", "", 1);
  EXPECT_EQ(runtime::mods_root("/default"), "/default");
  ::setenv("EMBERLANE_MODS_ROOT", "/elsewhere", 1);
  EXPECT_EQ(runtime::mods_root("/default"), "/elsewhere");
  ::unsetenv("EMBERLANE_MODS_ROOT");
}

TEST(ModSetHash, HashedTextOfOneLayer) {
  ModSet set;
  set.session_layers = 1;
  set.mods.push_back(LoadedMod{0, "hd", "1.2", "/nowhere", "D"});
  EXPECT_EQ(set.hash(), test::fnv_hex(std::string("0\0hd\0" "1.2\0D\n", 11)));
}

// A listed mod whose only content is switched by its options.
struct GatedMod {
  Scratch root;
  explicit GatedMod(bool extra_file) {
    root.write("g/rwmod.json", R"({"id": "g", "options": [{"key": "hard"}, {"key": "level", "kind": "int", "min": 0}],
      "addons": [{"option": "hard", "platform": 1, "script": "script/hard.lua"}],
      "overlays": [{"option": "hard", "data": "data/hard"}]})");
    root.write("g/script/hard.lua", "x");
    root.write("g/data/hard/units.json", "{}");
    root.write("g/ui/text/own_text.json", "{}");
    if (extra_file) root.write("g/textures/a.dds", "x");
    root.write("mods.json", R"({"mods": [{"id": "g", "path": "g"}]})");
  }
  ModSet set() const { return ModSet::resolve_session(root.root(), std::nullopt, std::nullopt); }
};

TEST(ModSetHash, OptionsGateWhatCounts) {
  GatedMod gated(false);
  ModSet set = gated.set();
  ASSERT_EQ(set.mods.size(), 1u);
  EXPECT_FALSE(set.counts_loaded(set.mods[0]));
  EXPECT_EQ(set.hash(), "");
  set.options["g.hard"] = 1;
  EXPECT_TRUE(set.counts_loaded(set.mods[0]));
  EXPECT_NE(set.hash(), "");

  GatedMod shipped(true);
  ModSet on = shipped.set();
  ModSet off = shipped.set();
  on.options["g.hard"] = 1;
  off.options["g.hard"] = 0;
  ASSERT_TRUE(off.counts_loaded(off.mods[0]));
  EXPECT_NE(on.hash(), off.hash());  // the overlay switch is part of the hash
  ModSet level = shipped.set();
  level.options["g.hard"] = 0;
  level.options["g.level"] = 5;  // not an overlay option, and the mod counts either way
  EXPECT_EQ(level.hash(), off.hash());
  const auto overlays = on.overlay_options();
  ASSERT_EQ(overlays.size(), 1u);
  EXPECT_TRUE(overlays[0].on);
}

TEST(ContentHash, CachedUntilTheStampChanges) {
  Scratch root;
  const auto file = root.write("m/a.txt", "aaaa");
  const std::string first = runtime::content_hash(root / "m");
  EXPECT_EQ(first, discover::hash_dir(root / "m")->hash);
  // Same size and time: the cached digest comes back without a read.
  const auto when = fs::last_write_time(file);
  root.write("m/a.txt", "bbbb");
  fs::last_write_time(file, when);
  EXPECT_EQ(runtime::content_hash(root / "m"), first);
  fs::last_write_time(file, when + std::chrono::seconds(5));
  EXPECT_EQ(runtime::content_hash(root / "m"), discover::hash_dir(root / "m")->hash);
  EXPECT_NE(runtime::content_hash(root / "m"), first);
  EXPECT_EQ(runtime::content_hash(root.write("bad.elpak", "x")), "unreadable");
}

TEST(ContentHash, FolderAndItsPackageAgree) {
  Scratch root;
  root.write("m/rwmod.json", R"({"id": "m"})");
  root.write("m/data/x.json", "{}");
  const auto pkg = root.write("m.elpak", *package::build("m", "1", std::nullopt,
                                                         {{"rwmod.json", bytes_of(R"({"id": "m"})")}, {"data/x.json", bytes_of("{}")}}));
  EXPECT_EQ(runtime::content_hash(root / "m"), runtime::content_hash(pkg));
}

}  // namespace
}  // namespace rw_mod

namespace rw_mod {
namespace {

TEST(ModSet, AudioFoldersOfPackagesAndFolders) {
  Scratch root;
  root.write("p.elpak", mod_package("p", {{"Audio/Theme.ogg", "pkg"}, {"audio/sub/a.ogg", "a"}}));
  root.write("q.elpak", mod_package("q", {{"sound.ogg", "none"}}));
  root.write("f/assets/audio/theme.ogg", "assets");
  root.write("f/audio/theme.ogg", "folder");
  ModSet set;
  set.mods.push_back(LoadedMod{0, "p", "1", root / "p.elpak", {}});
  set.mods.push_back(LoadedMod{1, "q", "1", root / "q.elpak", {}});
  rw_io::vfs::Vfs vfs;
  EXPECT_TRUE(set.mount_audio(vfs).empty());
  EXPECT_EQ(vfs.read_virtual("theme.ogg").value(), bytes_of("pkg"));
  EXPECT_EQ(vfs.read_virtual("sub/a.ogg").value(), bytes_of("a"));
  EXPECT_EQ(vfs.mounts().size(), 1u);  // a package without an audio folder mounts nothing
  set.mods.push_back(LoadedMod{2, "f", "1", root / "f", {}});
  rw_io::vfs::Vfs later;
  EXPECT_TRUE(set.mount_audio(later).empty());
  EXPECT_EQ(later.read_virtual("theme.ogg").value(), bytes_of("folder"));  // the mod folder's own audio wins
}

}  // namespace
}  // namespace rw_mod
