#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/install/search.hpp"

using namespace rw_install;
using fixture::TempDir;

namespace {

std::vector<std::string> paths(const std::vector<Found>& found) {
  std::vector<std::string> out;
  for (const auto& f : found) out.push_back(f.path.string());
  return out;
}

// A fake home with a Steam client: one root with a second library listed in
// libraryfolders.vdf, the game installed in the second library.
struct SteamHome {
  TempDir home;
  fs::path root, library, game;
  SteamHome() {
    root = home / ".local/share/Steam";
    library = home / "games/SteamLibrary";
    fixture::mkdir(root / "steamapps/common");
    fixture::write(root / "steamapps/libraryfolders.vdf",
                   "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + root.string() +
                       "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + library.string() + "\"\n\t}\n}\n");
    game = library / "steamapps/common/Runewarden Meridian Edition";
    fixture::mkdir(game / "pak");
    fixture::write(library / "steamapps/appmanifest_424242.acf",
                   "\"AppState\"\n{\n\t\"appid\"\t\t\"424242\"\n\t\"installdir\"\t\t\"Runewarden Meridian Edition\"\n}\n");
    fixture::set_env("HOME", home.path().string());
    fixture::set_env("EMBERLANE_LOCAL_INSTALL_ONLY", std::nullopt);
  }
};

}  // namespace

TEST(InstallSearch, SteamLibraryFoundInSecondPass) {
  SteamHome steam;
  TempDir program;
  Search s;
  s.program_folder = program / "bin";
  s.steam = true;
  auto found = locate(s);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->path, steam.game);
  EXPECT_EQ(found->source, InstallSource::Steam);

  EXPECT_EQ(steam_libraries(steam_roots()), (std::vector<fs::path>{steam.root, steam.library}));
  EXPECT_EQ(manifest_app_id(steam.library, "runewarden meridian"), 424242u);

  // A local install wins without the Steam pass.
  fixture::mkdir(program / "bin/pak");
  EXPECT_EQ(locate(s)->source, InstallSource::ProgramFolder);
}

TEST(InstallSearch, LocalOnlySwitchKeepsSteamOut) {
  SteamHome steam;
  TempDir program;
  Search s;
  s.program_folder = program.path();
  s.steam = true;
  for (const char* v : {"0", "true", ""}) {
    fixture::set_env("EMBERLANE_LOCAL_INSTALL_ONLY", std::string(v));
    EXPECT_TRUE(locate(s).has_value()) << v;
  }
  fixture::set_env("EMBERLANE_LOCAL_INSTALL_ONLY", std::string("1"));
  EXPECT_FALSE(locate(s).has_value());
  for (const auto& f : candidates_in(s, false)) EXPECT_NE(f.source, InstallSource::Steam);
}

TEST(InstallSearch, CandidateOrderAndDuplicates) {
  Search s;
  s.program_folder = fs::path("/games/x/bin");
  EXPECT_EQ(paths(candidates_in(s, true)),
            (std::vector<std::string>{"/games/x/bin", "/games/x/bin/gamefiles_shard", "/games/x",
                                      "/games/x/gamefiles_shard"}));
  s.program_folder = fs::path("/");
  EXPECT_EQ(paths(candidates_in(s, true)), (std::vector<std::string>{"/", "/gamefiles_shard"}));

  TempDir dir;
  fixture::write(dir / "emberlane.cfg", "Game.Install = \"" + (dir.path() / "./inst").string() + "\"\n");
  Search t;
  t.program_folder = fs::path("/p");
  t.install = fs::path("/does/not/exist");
  t.env_install = dir.path() / "inst";
  t.settings = dir / "emberlane.cfg";
  auto c = candidates_in(t, true);
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0].source, InstallSource::Explicit);
  EXPECT_EQ(c[1], (Found{dir.path() / "inst", InstallSource::Environment}));
  for (const auto& f : c) EXPECT_NE(f.source, InstallSource::Settings);

  // Case is not folded; a missing explicit install does not stop the search.
  EXPECT_NE(normalise("/a/B"), normalise("/a/b"));
  EXPECT_EQ(normalise("/a//b/./c"), "\\a\\b\\c");
  EXPECT_EQ(normalise("/a/../b"), "\\a\\..\\b");
  fixture::mkdir(dir / "inst/pak");
  EXPECT_EQ(locate(t)->source, InstallSource::Environment);
}

TEST(InstallSearch, VdfValues) {
  const std::string text =
      "\"libraryfolders\"\r\n{\r\n"
      "  \"path\"\t\t\"C:\\\\Games\\\\Steam\"\r\n"
      "  \"Path\"\t\t\"/wrong/case\"\n"
      "  \"path\"\n"
      "  \"path\"  \"/trailing\" more\n"
      "  \"path\" \"quote \\\" inside\"\n"
      "  \"path\" \"ends with \\\"\n"
      "}\n";
  EXPECT_EQ(vdf_values(text, "path"),
            (std::vector<std::string>{"C:\\Games\\Steam", "quote \" inside", "ends with \\"}));
}

TEST(InstallSearch, AppIds) {
  TempDir dir;
  struct Case {
    std::string appid_txt;
    std::optional<std::uint32_t> id;
  };
  const Case cases[] = {{" 1234 \r\nmore", 1234}, {"+7", 7}, {"-7", 99}, {"4294967296", 99}, {"", 99}};
  for (const auto& c : cases) {
    TempDir game;
    fixture::write(game / "steam_appid.txt", c.appid_txt);
    fixture::write(game / "99_install.vdf", "");
    EXPECT_EQ(steam_app_id(game.path()), c.id) << c.appid_txt;
  }
  EXPECT_EQ(steam_app_id(dir.path()), std::nullopt);
  EXPECT_EQ(manifest_app_id_file("x/AppManifest_55.ACF"), 55u);
  EXPECT_EQ(manifest_app_id_file("appmanifest_.acf"), std::nullopt);
  EXPECT_EQ(manifest_app_id_file("appmanifest_+3.acf"), 3u);
  EXPECT_EQ(manifest_app_id_file("appmanifest_x.acf"), std::nullopt);
}

TEST(InstallSearch, SteamInstallsWithoutAppId) {
  TempDir lib;
  fixture::mkdir(lib / "steamapps/common/Some Game/pak");
  fixture::mkdir(lib / "steamapps/common/Other");
  EXPECT_EQ(steam_installs({lib.path()}, std::nullopt),
            (std::vector<fs::path>{lib / "steamapps/common/Some Game"}));
}

TEST(InstallSearch, RecordedOriginalAndGameFiles) {
  TempDir conv, retail;
  fixture::mkdir(retail / "data");
  struct Case {
    std::string manifest;
    bool recorded;
  };
  const Case cases[] = {{"{\"install\": \"   \"}", false},
                        {"{\"install\": 5}", false},
                        {"[1]", false},
                        {"not json", false},
                        {"{\"install\": \"" + retail.path().string() + "\"}", true}};
  for (const auto& c : cases) {
    fixture::write(conv / "gamedata/emberlane-setup.json", c.manifest);
    EXPECT_EQ(recorded_original(conv.path()).has_value(), c.recorded) << c.manifest;
  }
  GameFiles files = game_files(conv.path());
  EXPECT_EQ(files.data(), retail / "data");
  EXPECT_TRUE(files.reads_original("data"));
  EXPECT_EQ(files.script(), conv / "script");
  EXPECT_FALSE(files.reads_original("script"));
  fixture::mkdir(conv / "data");
  EXPECT_EQ(files.data(), conv / "data");
}
