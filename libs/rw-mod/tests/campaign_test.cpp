#include "rw/mod/campaign.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures.hpp"

namespace rw_mod {
namespace {

using test::Scratch;
namespace fs = std::filesystem;

TEST(CampaignManifest, ReadsAndRefuses) {
  auto full = campaign::parse_manifest(R"({"name": "N", "author": "A", "description": "D", "campaign_folder": "cf",
    "start_map": "s", "tutorial_map": "t", "starterkit": "k", "campaign_name_id": 65535, "avatar_type": -2,
    "intro_video": null, "name": "Last"})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->name, "Last");  // a key given twice counts with its last value
  EXPECT_EQ(full->campaign_folder, "cf");
  EXPECT_EQ(full->campaign_name_id, 65535);
  EXPECT_EQ(full->avatar_type, -2);
  EXPECT_EQ(full->intro_video, "");

  auto empty = campaign::parse_manifest("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name, "");
  EXPECT_FALSE(empty->campaign_name_id);
  EXPECT_FALSE(empty->avatar_type);
  EXPECT_FALSE(campaign::parse_manifest(R"({"avatar_type": -1})")->avatar_type);

  // Bounds count Unicode scalar values, not bytes.
  const std::string wide = [] { std::string s; for (int i = 0; i < 63; ++i) s += "\xC3\xA9"; return s; }();
  EXPECT_EQ(campaign::parse_manifest(R"({"name": ")" + wide + R"("})")->name, wide);
  EXPECT_EQ(campaign::parse_manifest(R"({"name": ")" + std::string(100, 'x') + R"("})")->name, std::string(63, 'x'));
  EXPECT_EQ(campaign::parse_manifest(R"({"description": ")" + std::string(300, 'd') + R"("})")->description.size(), 255u);

  const std::pair<std::string, std::string> refused[] = {
      {"[]", "the manifest must be a single JSON object"},
      {R"({"name": 5})", "\"name\" must be a string, got 5"},
      {R"({"intro_video": ["a"]})", "\"intro_video\" must be a string, got [\"a\"]"},
      {R"({"campaign_name_id": "12"})", "\"campaign_name_id\" must be a number, got \"12\""},
      {R"({"campaign_name_id": 12.0})", "\"campaign_name_id\" must be an integer, got 12.0"},
      {R"({"avatar_type": 18446744073709551615})", "\"avatar_type\" must be an integer, got 18446744073709551615"},
      {R"({"campaign_name_id": 65536})", "\"campaign_name_id\" 65536 is not a text id (0..=65535)"},
      {R"({"campaign_name_id": -1})", "\"campaign_name_id\" -1 is not a text id (0..=65535)"},
      {R"({"avatar_type": 40000})", "\"avatar_type\" 40000 does not fit"},
      // The first fault in key order ends the reading.
      {R"({"avatar_type": "x", "name": 1})", "\"name\" must be a string, got 1"},
  };
  for (const auto& [text, message] : refused) {
    auto r = campaign::parse_manifest(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), message);
  }
  for (std::string_view bad : {"", "  \n", "\xEF\xBB\xBF{}"}) {
    auto r = campaign::parse_manifest(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("not valid JSON: ", 0), 0u) << r.error();
  }
}

TEST(CampaignManifest, NamesFoldersAndStems) {
  EXPECT_FALSE(campaign::is_plain_name(""));
  EXPECT_FALSE(campaign::folder_violation(""));
  const std::pair<std::string_view, std::optional<std::string>> folders[] = {
      {"Save", "is reserved by the engine"},
      {"TEMP", "is reserved by the engine"},
      {"Campaign2", "is reserved by the engine"},
      {"campaign1", std::nullopt},
      {"campaign4", std::nullopt},
      {"saves", std::nullopt},
      {"a..b", "must be a plain folder name (no \"..\")"},
      {"my:campaign", "must be a plain folder name (no colons)"},
      {"a/b", "must be a plain folder name (no slashes)"},
      {"a\\b/c", "must be a plain folder name (no backslashes)"},
  };
  for (const auto& [name, why] : folders) EXPECT_EQ(campaign::folder_violation(name), why) << name;

  EXPECT_TRUE(campaign::is_pack_path("x/Story.ELPAK"));
  EXPECT_FALSE(campaign::is_pack_path("x/story.elpak.bak"));
  EXPECT_FALSE(campaign::is_pack_path("x/story"));

  const std::pair<std::string, std::optional<std::string>> stems[] = {
      {"Videos\\Intro.bik", "Intro"}, {"intro.BIK", "intro.BIK"}, {"videos/", std::nullopt},
      {"  videos/a.bik ", "a"},        {"", std::nullopt},           {"videos/../x", std::nullopt},
  };
  for (const auto& [video, stem] : stems) {
    CampaignDef def;
    def.intro_video = video;
    EXPECT_EQ(def.intro_stem(), stem) << video;
  }
}

TEST(CampaignManifest, DefaultFolder) {
  ::unsetenv("USERPROFILE");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(campaign::default_emberlane_dir(), fs::path("/home/u/Documents/Emberlane/campaigns"));
  ::setenv("USERPROFILE", "", 1);
  EXPECT_EQ(campaign::default_emberlane_dir(), fs::path("Documents/Emberlane/campaigns"));
  ::unsetenv("USERPROFILE");
  ::unsetenv("HOME");
  EXPECT_FALSE(campaign::default_emberlane_dir());
}

// A manifest text for a campaign whose start map lies in its payload.
std::string manifest(std::string_view folder, std::string_view extra = "") {
  return "{\"name\": \"N " + std::string(folder) + "\", \"author\": \"a\", \"description\": \"d\", \"tutorial_map\": "
         "\"t\", \"campaign_folder\": \"" + std::string(folder) + "\", \"start_map\": \"s\"" + std::string(extra) + "}";
}

void maps(const Scratch& dir, std::string_view payload, std::string_view folder) {
  dir.write(std::string(payload) + "/map/" + std::string(folder) + "/s.map", "s");
  dir.write(std::string(payload) + "/map/" + std::string(folder) + "/t.map", "t");
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("EMBERLANE_MAP_CACHE", (dir / "cache").c_str(), 1); }
  Scratch dir;
};

TEST_F(Registry, SeventeenCampaignsGiveSixteen) {
  for (int i = 0; i < 17; ++i) {
    const std::string sub = "user/c" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    dir.write(sub + "/campaign.json", manifest("f" + std::to_string(i)));
    maps(dir, sub, "f" + std::to_string(i));
  }
  dir.write("user/c99/broken.json", "not json");
  const CampaignRegistry reg = campaign::discover_campaigns_with_mods(dir / "install", {dir / "user"}, {}, {}, {});
  ASSERT_EQ(reg.entries.size(), 16u);
  EXPECT_EQ(reg.entries[0].payload, dir / "user/c00");
  EXPECT_EQ(reg.entries[0].origin, CampaignOrigin::UserFolder);
  EXPECT_TRUE(reg.entries[0].warnings.empty());
  ASSERT_EQ(reg.skipped.size(), 2u);
  EXPECT_EQ(reg.skipped[0].path, dir / "user/c16/campaign.json");
  // A manifest past the limit is never read, valid or not.
  for (const SkippedCampaign& s : reg.skipped) {
    EXPECT_EQ(s.reasons, std::vector<std::string>{"the registry is full (16 campaigns max)"});
  }
  EXPECT_EQ(reg.notes[0], "Emberlane campaigns folder: 1 manifest(s) under " + (dir / "user/c00").string() + " (" +
                              (dir / "user/c00").string() + ")");
}

TEST_F(Registry, ConflictsWarningsAndReasons) {
  const fs::path inst = dir / "install";
  dir.write("install/wardweave/campaigns/a.json", manifest("Alpha", R"(, "avatar_type": 9)"));
  dir.write("install/wardweave/campaigns/b.json", manifest("alpha"));
  dir.write("install/wardweave/campaigns/c.json", manifest("gamma", R"(, "avatar_type": 9, "name": "N Alpha")"));
  dir.write("install/wardweave/campaigns/d.json", manifest("delta", R"(, "name": "n alpha")"));
  dir.write("install/wardweave/campaigns/e.json", manifest("eps", R"(, "name": "N Alpha", "author": "")"));
  dir.write("install/wardweave/campaigns/rwmod.json", "{}");
  dir.write("install/wardweave/campaigns/MODS.JSON", "{}");
  dir.write("install/wardweave/campaigns/notes.txt", "");
  for (auto f : {"Alpha", "alpha", "gamma", "delta", "eps"}) maps(dir, "install", f);
  // Fields: the reasons come in their fixed order.
  dir.write("mod/wardweave/campaigns/x.json", R"({"campaign_folder": "cf", "avatar_type": 3})");
  dir.write("mod/wardweave/campaigns/y.json", manifest("why", R"(, "avatar_type": 24, "intro_video": "videos/")"));
  dir.write("mod/wardweave/campaigns/z.json", manifest("zed", R"(, "start_map": "gone", "tutorial_map": "a/b")"));
  dir.write("mod/wardweave/campaigns/zz.json", manifest("zzz", R"(, "start_map": "gone")"));
  // The start map may come from the game's own maps.
  dir.write("mod/wardweave/campaigns/g.json", manifest("own", R"(, "avatar_type": 8)"));
  dir.write("game/map.elpak", test::raw_package({{"map/own/s.map", "s"}, {"map/own/t.map", "t"}}));

  const CampaignRegistry reg = campaign::discover_campaigns_with_mods(inst, {}, {}, {dir / "mod"}, {dir / "game"});
  std::vector<std::string> names;
  for (const auto& e : reg.entries) names.push_back(e.manifest.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"a.json", "d.json", "e.json", "g.json"}));
  EXPECT_EQ(reg.entries[0].origin, CampaignOrigin::InstallFolder);
  EXPECT_EQ(reg.entries[0].map_roots, (std::vector<fs::path>{inst, dir / "game"}));
  EXPECT_TRUE(reg.entries[1].warnings.empty());  // names differ only in letter case
  EXPECT_EQ(reg.entries[2].warnings,
            (std::vector<std::string>{"no author set", "reuses the name \"N Alpha\" of another campaign"}));
  EXPECT_EQ(reg.entries[3].origin, CampaignOrigin::ModFolder);

  const std::string a = (dir / "install/wardweave/campaigns/a.json").string();
  std::vector<std::vector<std::string>> reasons;
  for (const auto& s : reg.skipped) reasons.push_back(s.reasons);
  EXPECT_EQ(reasons, (std::vector<std::vector<std::string>>{
                         {"campaign_folder \"alpha\" is already claimed by " + a},
                         {"avatar_type 9 is already claimed by " + a},
                         {"missing required field \"name\"", "missing required field \"start_map\"",
                          "avatar_type 3 is outside the custom range 8-23"},
                         {"avatar_type 24 is outside the custom range 8-23",
                          "intro_video \"videos/\" must name a movie as videos\\<name>"},
                         {"tutorial_map \"a/b\" must be a plain map name"},
                         {"start_map \"gone\" not found at map\\zzz\\gone.map", "tutorial_map \"t\" not found at map\\zzz\\t.map"},
                     }));
  EXPECT_EQ(reg.notes[0], "install wardweave/campaigns: 5 manifest(s) under " +
                              (inst / "wardweave/campaigns").string() + " (" + inst.string() + ")");
}

TEST_F(Registry, PacksAndManifestSize) {
  dir.write("user/story.elpak", test::raw_package({{"campaign.json", manifest("st")}, {"map/st/s.map", "s"},
                                                   {"map/st/t.map", "t"}}));
  dir.write("user/other.elpak", test::raw_package({{"readme.txt", "x"}}));
  dir.write("user/broken.elpak", "nope");
  dir.write("mods/modpack.elpak", test::raw_package({{"readme.txt", "x"}}));
  dir.write("mods/second.elpak", test::raw_package({{"campaign.json", manifest("two")}}));
  std::string big = manifest("big");
  big.insert(big.size() - 1, std::string(campaign::kMaxManifestBytes - big.size(), ' '));
  dir.write("user/big/campaign.json", big);
  maps(dir, "user/big", "big");
  dir.write("user/bigger/campaign.json", big + " ");
  dir.write("user/bigger.json/x", "");  // a folder named like a manifest is no manifest

  // The user folder given twice as a pack folder (once through a link) is scanned once.
  fs::create_directory_symlink(dir / "user", dir / "link");
  const CampaignRegistry reg = campaign::discover_campaigns_with_mods(
      dir / "install", {dir / "user"}, {dir / "link", dir / "mods"}, {}, {});
  ASSERT_EQ(reg.entries.size(), 2u);
  EXPECT_EQ(reg.entries[0].payload, dir / "user/big");
  EXPECT_EQ(reg.entries[1].payload, dir / "user/story.elpak");
  EXPECT_EQ(reg.entries[1].manifest, dir / "user/story.elpak");
  ASSERT_TRUE(reg.entries[1].resolve_map("s"));
  EXPECT_FALSE(reg.entries[1].resolve_map("../s"));
  ASSERT_EQ(reg.skipped.size(), 2u);
  EXPECT_EQ(reg.skipped[0].reasons, std::vector<std::string>{"the manifest is 262145 bytes; the maximum is 262144"});
  EXPECT_EQ(reg.skipped[1].path, dir / "mods/second.elpak");
  EXPECT_EQ(reg.skipped[1].reasons, (std::vector<std::string>{"start_map \"s\" not found at map\\two\\s.map",
                                                              "tutorial_map \"t\" not found at map\\two\\t.map"}));
  const std::string foreign = (dir / "user/other.elpak").string() + ": no campaign.json at the pack's root, not a campaign";
  EXPECT_EQ(std::count(reg.notes.begin(), reg.notes.end(), foreign), 1);
  EXPECT_EQ(std::count_if(reg.notes.begin(), reg.notes.end(),
                          [](const std::string& n) { return n.find("modpack") != std::string::npos; }),
            0);

  // A pack handed to registration that does not open is refused with its reason.
  CampaignRegistry direct;
  campaign::register_manifest(dir / "user/broken.elpak", dir / "user/broken.elpak", CampaignOrigin::UserFolder, {},
                              direct);
  ASSERT_EQ(direct.skipped.size(), 1u);
  EXPECT_EQ(direct.skipped[0].reasons[0].rfind("cannot open the campaign pack: ", 0), 0u);
  campaign::register_manifest(dir / "user/other.elpak", dir / "user/other.elpak", CampaignOrigin::UserFolder, {},
                              direct);
  EXPECT_EQ(direct.skipped[1].reasons, std::vector<std::string>{"the pack holds no campaign.json"});
}

TEST_F(Registry, PayloadFilesAndMounting) {
  dir.write("folder/data/kit.txt", "k");
  dir.mkdir("folder/sub");
  dir.write("pack.elpak", test::raw_package({{"data/kit.txt", "k"}}));
  EXPECT_TRUE(campaign::payload_has(dir / "folder", "data/kit.txt"));
  EXPECT_FALSE(campaign::payload_has(dir / "folder", "sub"));
  EXPECT_FALSE(campaign::payload_has(dir / "folder", "../folder/data/kit.txt"));
  EXPECT_TRUE(campaign::payload_has(dir / "pack.elpak", "DATA/kit.txt"));
  EXPECT_FALSE(campaign::payload_has(dir / "missing.elpak", "data/kit.txt"));

  rw_io::vfs::Vfs vfs;
  EXPECT_TRUE(campaign::mount_payload(vfs, dir / "folder"));
  EXPECT_FALSE(campaign::mount_payload(vfs, dir / "missing.elpak"));
}

}  // namespace
}  // namespace rw_mod
