#include "rw/assets/gamedata.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gamedata_fixture.hpp"
#include "rw/core/audit.hpp"

namespace rw_assets::gamedata {
namespace {

using gdfx::bytes_of;
using gdfx::EnvVar;
using gdfx::Scratch;

std::string text_of(const std::optional<Bytes>& b) { return b ? std::string(b->begin(), b->end()) : "<none>"; }

// The kinds of the layers, in order: "archive NAME" with the file name, or
// "folder".
std::vector<std::string> kinds(const Sources& s) {
  std::vector<std::string> out;
  for (const auto& l : s.layers()) {
    const std::string d = l->describe();
    if (d.starts_with("archive ")) out.push_back(std::filesystem::path(d.substr(8)).filename().string());
    else if (d.starts_with("folder ")) out.push_back("folder");
    else out.push_back(d);
  }
  return out;
}

TEST(GamedataSources, PrecedenceFollowsArchiveSwitchAndTextureFolders) {
  struct Case {
    const char* archive_switch;
    bool archive;
    bool textures;
    std::vector<std::string> layers;
  };
  const std::vector<std::string> patches{"p2.elpak", "p1.ELPAK"};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> v = patches;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  const std::vector<Case> cases{
      {"1", true, false, with({"emberlane.elpak", "textures.elpak", "audio.elpak", "folder"})},
      {"1", true, true, with({"emberlane.elpak", "textures.elpak", "audio.elpak", "folder"})},
      {"1", false, true, with({"textures.elpak", "audio.elpak", "folder"})},
      {nullptr, true, false, with({"emberlane.elpak", "folder", "textures.elpak", "audio.elpak"})},
      {" 1", true, false, with({"emberlane.elpak", "folder", "textures.elpak", "audio.elpak"})},
      {"yes", true, true, with({"folder", "textures.elpak", "audio.elpak"})},
      {nullptr, false, false, with({"folder", "textures.elpak", "audio.elpak"})},
  };
  for (const Case& c : cases) {
    Scratch dir;
    dir.write("patches/p1.ELPAK", gdfx::package({{"textures/a.ktx2", "p1"}}));
    dir.write("patches/p2.elpak", gdfx::package({{"textures/a.ktx2", "p2"}}));
    dir.write("patches/notes.txt", "not a patch");
    dir.write("audio.elpak", gdfx::package({{"audio/x.opus", "a"}}));
    dir.write("textures.elpak", gdfx::package({{"textures/a.ktx2", "fp"}}));
    if (c.archive) dir.write("emberlane.elpak", gdfx::package({{"textures/a.ktx2", "ar"}}));
    if (c.textures) dir.mkdir("textures_hd");
    EnvVar sw("EMBERLANE_GAMEDATA_ARCHIVE", c.archive_switch);
    const Sources s = Sources::for_dir(dir.path());
    EXPECT_EQ(kinds(s), c.layers) << (c.archive_switch ? c.archive_switch : "unset") << " " << c.archive << " "
                                  << c.textures;
    EXPECT_EQ(text_of(s.read("textures/a.ktx2")), "p2");  // the patch last in name order wins
  }
}

TEST(GamedataSources, ArchiveThenFolderKeepsTheArchiveWhenTexturesExist) {
  Scratch dir;
  dir.write("emberlane.elpak", gdfx::package({{"textures/a.ktx2", "archive"}}));
  dir.write("textures/a.ktx2", "loose");
  EnvVar sw("EMBERLANE_GAMEDATA_ARCHIVE", nullptr);
  EXPECT_EQ(kinds(Sources::for_dir(dir.path())), std::vector<std::string>{"folder"});
  EXPECT_EQ(text_of(Sources::for_dir(dir.path()).read("textures/a.ktx2")), "loose");
  const Sources s = Sources::archive_then_folder(dir.path());
  EXPECT_EQ(kinds(s), (std::vector<std::string>{"emberlane.elpak", "folder"}));
  EXPECT_EQ(text_of(s.read("textures/a.ktx2")), "archive");
}

TEST(GamedataSources, BrokenPackagesAreLeftOutAndUnreadableMembersFallThrough) {
  Scratch dir;
  dir.write("patches/a.elpak", "not a package at all");
  // A member whose bytes do not match their checksum: the loose file serves.
  auto pkg = gdfx::package({{"textures/a.ktx2", "packed"}});
  pkg.back() ^= 0xFF;
  dir.write("textures.elpak", pkg);
  dir.write("textures/a.ktx2", "loose");
  testing::internal::CaptureStderr();
  const Sources s = Sources::for_dir(dir.path());
  const std::string opened = testing::internal::GetCapturedStderr();
  EXPECT_EQ(kinds(s), (std::vector<std::string>{"folder", "textures.elpak"}));
  EXPECT_TRUE(opened.starts_with("gamedata: archive unusable (")) << opened;
  EXPECT_TRUE(opened.ends_with("); reading the loose folder\n")) << opened;
  EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1);

  Sources packed_first;
  packed_first.push(s.layers()[1]);
  packed_first.push(s.layers()[0]);
  testing::internal::CaptureStderr();
  EXPECT_EQ(text_of(packed_first.read("textures/a.ktx2")), "loose");
  const std::string read = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(read.starts_with("gamedata: archive entry 'textures/a.ktx2' unusable (")) << read;
  EXPECT_TRUE(read.ends_with("); reading the loose file\n")) << read;
  // A missing member is quiet.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(packed_first.read("textures/none.ktx2"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(GamedataSources, PrefixReadsAndNameListsAcrossLayers) {
  Scratch dir;
  std::vector<gdfx::Member> members{{"textures/wall.ktx2", bytes_of("0123456789")},
                                    {"textures/zip.ktx2", bytes_of("compressed"), true},
                                    {"texturesx/other.ktx2", bytes_of("x")}};
  dir.write("textures.elpak", gdfx::package(members));
  dir.write("textures/WALL.ktx2", "loose");
  dir.write("textures/Sub/Deep.KTX2", "d");
  dir.write("textures/a/b/c/d/e.ktx2", "depth 4");
  dir.write("textures/a/b/c/d/e/f.ktx2", "depth 5");
  EnvVar sw("EMBERLANE_GAMEDATA_ARCHIVE", "1");
  const Sources s = Sources::for_dir(dir.path());
  EXPECT_EQ(s.names_under("textures/"),
            (std::vector<std::string>{"textures/a/b/c/d/e.ktx2", "textures/sub/deep.ktx2", "textures/wall.ktx2",
                                      "textures/zip.ktx2"}));
  EXPECT_EQ(text_of(s.read_prefix("textures/wall.ktx2", 4)), "0123");
  EXPECT_EQ(text_of(s.read_prefix("textures/wall.ktx2", 400)), "0123456789");
  // The package holds it compressed: it decides, and it gives nothing.
  EXPECT_FALSE(s.read_prefix("textures/zip.ktx2", 4));
  EXPECT_FALSE(s.read_prefix("textures/none.ktx2", 4));
  // A listed loose name reads back in its listed (lower) case.
  EXPECT_EQ(text_of(s.read("textures/sub/deep.ktx2")), "d");
  EXPECT_EQ(text_of(s.read_prefix("textures/sub/deep.ktx2", 9)), "d");
}

TEST(GamedataSources, ReadAuditRecordsTheServingLayer) {
  Scratch dir;
  dir.write("gd/a.ktx2", "a");
  EnvVar audit("EMBERLANE_READ_AUDIT", (dir / "audit.txt").c_str());
  ASSERT_TRUE(rw_core::audit::enabled());
  Sources s;
  s.push(std::make_shared<LooseFolder>(dir / "gd"));
  EXPECT_TRUE(s.read("a.ktx2"));
  EXPECT_FALSE(s.contains("b.ktx2"));
  EXPECT_FALSE(s.read_prefix("c.ktx2", 4));  // held by no layer: not recorded
  const auto snap = rw_core::audit::snapshot(10);
  EXPECT_EQ(snap.hits, 1u);
  EXPECT_EQ(snap.misses, 1u);
  EXPECT_EQ(snap.first_misses, std::vector<std::string>{"sources b.ktx2"});
  EXPECT_EQ(snap.layers, (std::map<std::string, std::uint64_t>{{"folder " + (dir / "gd").string(), 1}}));
}

TEST(GamedataLooseFolder, RefusesEscapingNamesAndFindsAnyCase) {
  Scratch dir;
  dir.write("root/Models/Tree.GLB", "tree");
  dir.write("outside.txt", "secret");
  LooseFolder f(dir / "root");
  for (const char* bad : {"../outside.txt", "models/../../outside.txt", "/etc/passwd", "models\\tree.glb", "",
                          "."}) {
    EXPECT_FALSE(f.contains(bad)) << bad;
    EXPECT_FALSE(f.read(bad)) << bad;
    EXPECT_FALSE(f.read_prefix(bad, 4)) << bad;
  }
  EXPECT_TRUE(f.names_under("../").empty());
  for (const char* good : {"Models/Tree.GLB", "models/tree.glb", "MODELS//./tree.glb"}) {
    EXPECT_EQ(text_of(f.read(good)), "tree") << good;
  }
  EXPECT_FALSE(f.contains("models"));  // a folder is not a file
  EXPECT_EQ(f.names_under("models"), std::vector<std::string>{"models/tree.glb"});
  // A file added later is found through a fresh index of its folder.
  dir.write("root/Models/Bush.GLB", "bush");
  EXPECT_EQ(text_of(f.read("models/bush.glb")), "bush");
  std::string dbg;
  debug_fmt(dbg, f);
  EXPECT_EQ(dbg, "LooseFolder { root: \"" + (dir / "root").string() + "\" }");
  EXPECT_EQ(f.describe(), "folder " + (dir / "root").string());
}

TEST(GamedataLayers, SetLayersRaisesTheGenerationAndKeepsEarlierSnapshots) {
  Scratch dir;
  dir.write("one/x", "one");
  dir.write("two/x", "two");
  const std::uint64_t g0 = layers_generation();
  source::set_layers({std::make_shared<LooseFolder>(dir / "one")});
  const Sources before = Sources::layers_only();
  source::set_layers({std::make_shared<LooseFolder>(dir / "two")});
  EXPECT_EQ(layers_generation(), g0 + 2);
  ASSERT_EQ(layers().size(), 1u);
  EXPECT_EQ(text_of(before.read("x")), "one");
  EXPECT_EQ(text_of(Sources::layers_only().read("x")), "two");
  // Registered layers come first in every folder's sources.
  dir.write("gd/x", "converted");
  EXPECT_EQ(text_of(Sources::for_dir(dir / "gd").read("x")), "two");
  source::set_layers({});
  EXPECT_EQ(text_of(Sources::for_dir(dir / "gd").read("x")), "converted");
}

TEST(GamedataLayers, HeadsFolderNeverAnswersPrefixReads) {
  Scratch dir;
  dir.write("heads/h.bin", "head");
  Sources s;
  s.push(std::make_shared<HeadsFolder>(dir / "heads"));
  s.push(std::make_shared<LooseFolder>(dir / "heads"));
  EXPECT_TRUE(s.contains("h.bin"));
  EXPECT_FALSE(s.read_prefix("h.bin", 2));
  EXPECT_EQ(text_of(s.read("h.bin")), "head");
}

TEST(GamedataDirTest, ResolveFollowsTheEnvironmentChain) {
  Scratch dir;
  dir.mkdir("install/gamedata/textures");
  dir.mkdir("corpus/models_hd");
  struct Case {
    const char* gamedata;
    const char* install;
    const char* corpus;
    const char* no_per_user;
    const char* local;
    std::optional<std::filesystem::path> want;
  };
  const std::string install = (dir / "install").string(), corpus = (dir / "corpus").string(),
                    missing = (dir / "missing").string(), local = (dir / "local").string();
  const std::vector<Case> cases{
      {"/any/folder", install.c_str(), nullptr, nullptr, nullptr, std::filesystem::path("/any/folder")},
      {"", install.c_str(), nullptr, nullptr, nullptr, dir / "install" / "gamedata"},
      {"", "", corpus.c_str(), nullptr, nullptr, dir / "corpus"},
      {nullptr, missing.c_str(), nullptr, nullptr, local.c_str(), dir / "local" / "Emberlane" / "gamedata"},
      {nullptr, missing.c_str(), nullptr, "1", local.c_str(), std::nullopt},
      {nullptr, nullptr, nullptr, "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EnvVar a("EMBERLANE_GAMEDATA", c.gamedata), b("RUNEWARDEN_INSTALL", c.install), d("RUNEWARDEN_CORPUS", c.corpus),
        e("EMBERLANE_NO_PER_USER_GAMEDATA", c.no_per_user), f("LOCALAPPDATA", c.local);
    auto got = GamedataDir::resolve();
    EXPECT_EQ(got ? std::optional(got->path()) : std::nullopt, c.want);
  }
}

// The published folder wins over the inherited variable, and publishing never
// writes the environment (other threads may be reading it).
TEST(GamedataDirTest, PublishedFolderWinsWithoutTouchingTheEnvironment) {
  EnvVar a("EMBERLANE_GAMEDATA", "/inherited");
  ASSERT_EQ(rw_assets::gamedata::published_gamedata(), std::filesystem::path("/inherited"));
  rw_assets::gamedata::publish_gamedata("/published");
  EXPECT_EQ(rw_assets::gamedata::published_gamedata(), std::filesystem::path("/published"));
  auto got = GamedataDir::resolve();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->path(), std::filesystem::path("/published"));
  EXPECT_STREQ(std::getenv("EMBERLANE_GAMEDATA"), "/inherited");
}

TEST(GamedataDirTest, HoldsConversionAndFolderPacks) {
  Scratch dir;
  EXPECT_FALSE(holds_conversion(dir / "missing"));
  EXPECT_FALSE(holds_conversion(dir.path()));
  dir.mkdir("models_hd_extreme");
  EXPECT_FALSE(holds_conversion(dir.path()));
  dir.write("faces.elpak", gdfx::package({{"faces/a", "x"}}));
  EXPECT_TRUE(holds_conversion(dir.path()));
  GamedataDir gd(dir.path());
  EXPECT_TRUE(gd.has_archive());
  ASSERT_EQ(gd.folder_packs().size(), 1u);
  EXPECT_EQ(gd.folder_packs()[0].first, "faces");
  EXPECT_EQ(gd.hd_texture("rock"), dir / "textures_hd" / "rock.ktx2");
  EXPECT_EQ(gd.converted_texture("rock"), dir / "textures" / "rock.ktx2");
  EXPECT_EQ(source::base_pack_path(dir.path()), dir / "base.elpak");
}

TEST(GamedataDirTest, HdModelIgnoresAsciiCase) {
  Scratch dir;
  GamedataDir gd(dir.path());
  EXPECT_FALSE(gd.hd_model("tree"));  // no folder
  dir.write("models_hd/Tree_01.GLB", "m");
  dir.write("models_hd/rock.glb", "r");
  EXPECT_EQ(gd.hd_model("rock"), dir / "models_hd" / "rock.glb");
  EXPECT_EQ(gd.hd_model("TREE_01"), dir / "models_hd" / "Tree_01.GLB");
  EXPECT_FALSE(gd.hd_model("tree"));
}

}  // namespace
}  // namespace rw_assets::gamedata
