#include <gtest/gtest.h>

#include "play/bounded.hpp"
#include "spine/args.hpp"
#include "spine/entry.hpp"

namespace emberlane::entry {
namespace {

TEST(Dispatch, CommandAndOptionsChooseTheFront) {
  struct Case {
    std::vector<std::string> arguments;
    Front front;
  };
  const Case cases[] = {
      {{}, Front::Game},
      {{"--install", "x"}, Front::Game},
      {{"--freegame", "s", "--frames", "3", "--map", "m"}, Front::Game},
      {{"--map", "a.map", "--headless"}, Front::Capture},
      {{"--placeholder"}, Front::Capture},
      {{"--scenario", "s", "--run-dir", "d"}, Front::Capture},
      {{"--texture-root", "t"}, Front::Capture},
      {{"--map", "a.map"}, Front::LiveMap},
      {{"--map", "a.map", "--width", "3"}, Front::LiveMap},
      {{"run", "--map", "a.map", "--headless"}, Front::Game},
      {{"play"}, Front::LiveMap},
      {{"play", "--frames", "3"}, Front::LiveMap},
      {{"sheet", "render"}, Front::Sheet},
  };
  for (const auto& c : cases) {
    auto a = args::parse(c.arguments);
    ASSERT_TRUE(a.ok());
    auto front = choose_front(*a);
    ASSERT_TRUE(front.ok()) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(*front, c.front) << ::testing::PrintToString(c.arguments);
  }
  auto unknown = choose_front(*args::parse({"Run"}));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().display(), "rw error [schema]: unknown command 'Run'; known commands: run, play, sheet");
}

TEST(Dispatch, EveryCaptureOptionAsksForTheBoundedPath) {
  for (const char* name : {"frames", "steps", "tick", "out", "metadata", "run-dir", "object-mesh", "object-texture",
                           "figure-mesh", "figure-skin", "figure-skeleton", "figure-animation", "figure-texture",
                           "terrain-texture", "texture-root"})
    EXPECT_TRUE(play::bounded_requested(*args::parse({std::string("--") + name, "v"}))) << name;
  for (const char* name : {"width", "height", "title", "map", "scenario", "install", "hero"})
    EXPECT_FALSE(play::bounded_requested(*args::parse({std::string("--") + name, "v"}))) << name;
}

TEST(Dispatch, TheNoInstallMessageNamesTheProgramFolderAndTheSettingsFileTwice) {
  const std::string m = no_install_message(std::nullopt, "(emberlane.cfg)");
  EXPECT_EQ(m,
            "No Runewarden Meridian installation was found (the game folder is the one that holds the folder `pak`).\n"
            "\nIt looked in: the folder of emberlane.exe and its parent folder, the settings file (emberlane.cfg), "
            "the Windows registry entries of the retail installer, your Steam libraries and the usual GOG and retail "
            "folders (GOG Galaxy\\Games, GOG Games).\n\nTo fix it, do one of these:\n"
            "- copy emberlane.exe into your Runewarden Meridian folder and start it from there;\n"
            "- or add the line   Game.Install = \"<your Runewarden Meridian folder>\"   to (emberlane.cfg);\n"
            "- or start it with   --install \"<your Runewarden Meridian folder>\".");
}

}  // namespace
}  // namespace emberlane::entry
