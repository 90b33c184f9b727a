#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include "fixture.hpp"
#include "rw/install/folders.hpp"

using namespace rw_install;
using fixture::TempDir;

TEST(Settings, ConfigValueLines) {
  struct Case {
    std::string text;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"game.install = /x\n", "/x"},
      {"Game.Install = \"\"\nGame.Install = /y\n", "/y"},
      {"Game.Install = \"/with space\"\n", "/with space"},
      {"Game.Install = \"/open\n", "\"/open"},
      {"Game.Install = \"\n", "\""},
      {"Game.Install=/x=y\r\n", "/x=y"},
      {"   # Game.Install = /comment\nGame.Install = /z", "/z"},
      {"Game.Install = /first\nGame.Install = /second\n", "/first"},
      {"Game.Installer = /no\n[Game]\nInstall = /no\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(config_value_in(c.text, "Game.Install"), c.value) << c.text;
}

TEST(Settings, FileChoice) {
  TempDir home;
  fixture::set_env("HOME", home.path().string());
  fixture::set_env("USERPROFILE", std::nullopt);
  fixture::set_env("LOCALAPPDATA", std::nullopt);
  fixture::set_env("XDG_DATA_HOME", std::nullopt);
  const fs::path packaged = "/Applications/Emberlane.app/Contents/MacOS";
  EXPECT_TRUE(is_package_dir(packaged));
  EXPECT_TRUE(is_package_dir("/app/bin"));
  EXPECT_FALSE(is_package_dir("/opt/emberlane"));
  EXPECT_EQ(settings_file(packaged, std::nullopt),
            SettingsFile::use(home / ".local/share/Emberlane/emberlane.cfg"));
  EXPECT_EQ(logs_dir(packaged), home / ".local/share/Emberlane/logs");

  TempDir program;
  EXPECT_EQ(settings_file(program.path(), std::nullopt), SettingsFile::use(program / "emberlane.cfg"));
  const fs::path older = home / "Documents/Emberlane/emberlane.cfg";
  fixture::write(older, "Game.Install = /old\n");
  auto adopt = settings_file(program.path(), std::nullopt);
  EXPECT_EQ(adopt, SettingsFile::adopt(program / "emberlane.cfg", older));
  ASSERT_TRUE(adopt_settings(adopt->path, adopt->from).ok());
  EXPECT_EQ(config_value(program / "emberlane.cfg", "Game.Install"), "/old");
  EXPECT_EQ(settings_file(std::nullopt, std::nullopt), SettingsFile::legacy(older));
  EXPECT_EQ(settings_file(program.path(), fs::path("/nowhere.cfg")), SettingsFile::use("/nowhere.cfg"));

  fixture::set_env("EMBERLANE_CONFIG", std::string(""));
  EXPECT_NE(default_config_path(), std::optional<fs::path>("/nowhere.cfg"));
  fixture::set_env("EMBERLANE_CONFIG", std::string("/nowhere.cfg"));
  EXPECT_EQ(default_config_path(), std::optional<fs::path>("/nowhere.cfg"));
}

TEST(Settings, PerUserFolderNeverRelative) {
  fixture::set_env("LOCALAPPDATA", std::nullopt);
  fixture::set_env("XDG_DATA_HOME", std::nullopt);
  fixture::set_env("HOME", std::nullopt);
  const fs::path dir = per_user_data_dir();
  EXPECT_TRUE(dir.is_absolute()) << dir;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) {
    EXPECT_EQ(dir, fs::path(pw->pw_dir) / ".local/share/Emberlane");
  }
  fixture::set_env("USERPROFILE", std::string(""));
  auto legacy = legacy_config_path();
  ASSERT_TRUE(legacy.has_value());
  EXPECT_TRUE(legacy->is_absolute());

  fixture::set_env("XDG_DATA_HOME", std::string("/xdg"));
  EXPECT_EQ(per_user_data_dir(), fs::path("/xdg/Emberlane"));
  fixture::set_env("LOCALAPPDATA", std::string("/local"));
  EXPECT_EQ(per_user_data_dir(), fs::path("/local/Emberlane"));
}

TEST(Settings, PortableLayout) {
  TempDir dir;
  fixture::mkdir(dir / "saves");
  auto written = ensure_portable_config(dir.path());
  ASSERT_TRUE(written.ok());
  ASSERT_EQ(written.value(), std::optional<fs::path>(dir / "emberlane.cfg"));
  std::ifstream in(dir / "emberlane.cfg");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "# Emberlane settings - this copy keeps everything in its own folder.\n"
            "# The options dialog writes this file; the keys are documented in docs/CONFIG-REFERENCE.md.\n"
            "Game.SaveDir = \"" + (dir / "saves").string() + "\"\n");
  EXPECT_EQ(ensure_portable_config(dir.path()).value(), std::nullopt);
  EXPECT_EQ(portable_saves(dir.path()), dir / "saves");

  // A relative Game.SaveDir that resolves to the program's saves folder.
  TempDir other;
  fixture::write(other / "emberlane.cfg", "Game.SaveDir = \"./prog/./saves\"\n");
  fs::current_path(other.path());
  EXPECT_EQ(recorded_portable_saves(other / "prog", other / "emberlane.cfg"), other / "prog/saves");
  EXPECT_EQ(recorded_portable_saves(other / "elsewhere", other / "emberlane.cfg"), std::nullopt);
}

TEST(Settings, LogsFolder) {
  TempDir per_user, program;
  EXPECT_EQ(logs_dir_with(program.path(), std::nullopt, per_user.path(), true), program / "logs");
  EXPECT_EQ(logs_dir_with(program.path(), std::nullopt, per_user.path(), false), per_user / "logs");
  EXPECT_EQ(logs_dir_with(std::nullopt, std::nullopt, per_user.path(), true), per_user / "logs");
  EXPECT_EQ(logs_dir_with(program.path(), fs::path("/o"), per_user.path(), true), fs::path("/o"));
  EXPECT_TRUE(writable_dir(program / "logs"));
  if (geteuid() != 0) {  // root writes anywhere
    chmod(program.path().c_str(), 0500);
    EXPECT_FALSE(writable_dir(program / "logs2"));
    chmod(program.path().c_str(), 0700);
  }
}

TEST(Settings, ConvertedDataCandidates) {
  TempDir p, i, home;
  fixture::set_env("HOME", home.path().string());
  fixture::set_env("LOCALAPPDATA", std::nullopt);
  fixture::set_env("XDG_DATA_HOME", std::nullopt);
  fixture::set_env("EMBERLANE_GAMEDATA", std::nullopt);
  fixture::set_env("EMBERLANE_NO_PER_USER_GAMEDATA", std::nullopt);
  fixture::mkdir(p / "textures");
  const fs::path per_user = home / ".local/share/Emberlane/gamedata";
  EXPECT_EQ(gamedata_candidates(i.path(), p.path(), std::nullopt),
            (std::vector<fs::path>{p.path(), p / "gamedata", i / "gamedata", per_user}));
  EXPECT_EQ(gamedata(i.path(), p.path(), std::nullopt), p.path());
  fixture::write(i / "emberlane-setup.json", "{}");
  fixture::write(p / "emberlane.cfg", "Game.Gamedata = /from/settings\n");
  fixture::set_env("EMBERLANE_GAMEDATA", std::string("/from/env"));
  fixture::set_env("EMBERLANE_NO_PER_USER_GAMEDATA", std::string("1"));
  EXPECT_EQ(gamedata_candidates(i.path(), p.path(), p / "emberlane.cfg"),
            (std::vector<fs::path>{"/from/env", "/from/settings", p.path(), p / "gamedata", i.path(), i / "gamedata"}));
  EXPECT_EQ(program_file("emberlane-setup"), "emberlane-setup");
}
