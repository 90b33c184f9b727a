// Whole runs of the built program, each with a home folder of its own and no
// install, settings or log folder from the machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "spine/args.hpp"
#include "spine/entry.hpp"
#include "support.hpp"

namespace emberlane {
namespace {

using testing::copy_emberlane_to;
using testing::emberlane_exe;
using testing::lines_of;
using testing::names_in;
using testing::only_file;
using testing::read_file;
using testing::Ran;
using testing::TempDir;
using testing::write_file;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class Runs : public ::testing::Test {
 protected:
  // A run that keeps its log (if any) in the test's folder.
  Ran run(const std::vector<std::string>& arguments, std::map<std::string, std::string> env = {}) {
    if (!env.count("EMBERLANE_LOG_DIR")) env["EMBERLANE_LOG_DIR"] = (dir / "logs").string();
    return testing::run(emberlane_exe(), arguments, dir / "home", env);
  }
  TempDir dir;
};

TEST_F(Runs, VersionWinsOverEverythingElse) {
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{"--version"}, {"--bogus", "--version"}, {"x", "--help=3", "--version"}}) {
    const Ran r = run(line);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, args::version_line());
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Runs, HelpPrintsTheHelpTextUnlessTheLineFailsToParse) {
  Ran r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, args::help_text());
  r = run({"--help", "--bogus"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, StartsWith("emberlane: rw error [schema]: unknown option --bogus; known options: --headless, "));
}

TEST_F(Runs, FailuresAreReportedWithStatusOne) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string install = "--install=" + (dir / "game").string();
  const Case cases[] = {
      {{"x"}, "rw error [schema]: unknown command 'x'; known commands: run, play, sheet"},
      {{"--frames"}, "rw error [schema]: --frames needs a value (--frames <value>)"},
      {{"--map", "a.map", "--headless"}, "rw error [unsupported]: the bounded capture front"},
      {{"--scenario", "s", "--run-dir", "d"}, "rw error [unsupported]: the bounded capture front"},
      {{"--map", "a.map"}, "rw error [unsupported]: the live map view"},
      {{"play"}, "rw error [unsupported]: the live map view"},
      {{"sheet", "render"}, "rw error [unsupported]: the review sheet command"},
      {{"--freegame", "s", "--frames", "3", install}, "rw error [unsupported]: the game front"},
      {{"run", "--map", "a.map", install}, "rw error [unsupported]: the game front"},
      {{"run", "--scenario", "s", "--run-dir", "d", install}, "rw error [unsupported]: the game front"},
  };
  for (const auto& c : cases) {
    const Ran r = run(c.arguments);
    EXPECT_EQ(r.status, 1) << ::testing::PrintToString(c.arguments);
    EXPECT_THAT(r.err, StartsWith("emberlane: " + c.message)) << ::testing::PrintToString(c.arguments);
  }
}

TEST_F(Runs, AnInstallFromTheEnvironmentReachesTheGameFront) {
  std::filesystem::create_directories(dir / "game" / "pak");
  const Ran r = run({"run"}, {{"RUNEWARDEN_INSTALL", (dir / "game").string()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, StartsWith("emberlane: rw error [unsupported]: the game front (menus, settings and matches) "
                                "is not built yet\n"));
}

TEST_F(Runs, ARunWithALogFolderWritesTheHeaderAndTimedConsoleLines) {
  const Ran r = run({"sheet", "--log-dir", (dir / "mine").string(), "--spec", "a b"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "logs"));  // the option wins over the variable
  const auto log = lines_of(read_file(only_file(dir / "mine", "emberlane-")));
  ASSERT_GE(log.size(), 7u);
  EXPECT_THAT(log[0], StartsWith("Emberlane "));
  EXPECT_THAT(log[1], ::testing::MatchesRegex("started: [0-9]{8}-[0-9]{6} UTC"));
  EXPECT_THAT(log[2], StartsWith("system: linux "));
  EXPECT_EQ(log[3], "exe: " + std::filesystem::canonical(emberlane_exe()).string());
  EXPECT_EQ(log[4], "arguments: [\"sheet\", \"--log-dir\", \"" + (dir / "mine").string() + "\", \"--spec\", \"a b\"]");
  EXPECT_EQ(log[5], "-----");
  // The console's lines and the log's own, in the order they reached the file.
  EXPECT_THAT(std::vector<std::string>(log.begin() + 6, log.end()),
              ::testing::UnorderedElementsAre(
                  ::testing::MatchesRegex("\\[\\+ +[0-9]+\\.[0-9]{3}s\\] emberlane: rw error \\[unsupported\\]: "
                                          "the review sheet command .*"),
                  ::testing::MatchesRegex("\\[\\+ +[0-9]+\\.[0-9]{3}s\\] FATAL: rw error \\[unsupported\\]: "
                                          "the review sheet command .*")));
  // A tool run shows no message.
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("Emberlane - cannot start")));
}

TEST_F(Runs, ToolRunsKeepNoLogByDefault) {
  const Ran r = run({"play", "--map", "a.map"}, {{"EMBERLANE_LOG_DIR", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "logs"));
  EXPECT_TRUE(names_in(dir / "home").empty() || !std::filesystem::exists(dir / "home" / ".local"));
}

// The bare start of a player: a copy of the program in a folder of its own, so
// that its settings file and logs lie in the test's folders.
TEST_F(Runs, ABareStartWithoutAnInstallExplainsWhereItLookedAndHowToFixIt) {
  const auto exe = copy_emberlane_to(dir / "bin");
  const Ran r = testing::run(exe, {}, dir / "home");
  EXPECT_EQ(r.status, 1);
  const std::string settings = (dir / "bin" / "emberlane.cfg").string();
  const std::string message = entry::no_install_message(dir / "bin", settings);
  EXPECT_THAT(message, HasSubstr("It looked in: " + (dir / "bin").string() + " and its parent folder, the settings file " +
                                 settings + ", the Windows registry"));
  EXPECT_THAT(message, HasSubstr("   Game.Install = \"<your Runewarden Meridian folder>\"   to " + settings + ";\n"));
  const std::string log = (only_file(dir / "bin" / "logs", "emberlane-")).string();
  EXPECT_EQ(r.err, "emberlane: rw error [schema]: " + message + "\n" +
                       "Emberlane - cannot start: Emberlane could not start.\n\nrw error [schema]: " + message +
                       "\n\nThe game log is:\n" + log + "\n\n");
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(read_file(log), HasSubstr("] FATAL: rw error [schema]: No Runewarden Meridian installation was found"));
}

TEST_F(Runs, APlayerRunWhoseLogCannotBeMadeGoesOnWithoutOne) {
  const auto exe = copy_emberlane_to(dir / "bin");
  write_file(dir / "bin" / "logs", "a file where the logs folder would be");
  write_file(dir / "home" / ".local" / "share" / "Emberlane", "and one where the per-user folder would be");
  const Ran r = testing::run(exe, {"run"}, dir / "home");
  EXPECT_EQ(r.status, 1);
  const std::string folder = (dir / "home" / ".local" / "share" / "Emberlane" / "logs").string();
  EXPECT_THAT(r.err, StartsWith("emberlane: no game log (cannot write " + folder + ": "));
  EXPECT_THAT(r.err, HasSubstr("\nemberlane: rw error [schema]: No Runewarden"));
  // Still a player run: the message is shown, without a log to name.
  EXPECT_THAT(r.err, HasSubstr("\nEmberlane - cannot start: Emberlane could not start.\n\n"));
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("The game log is")));
}

TEST_F(Runs, ABareStartFromAnAppFolderWithoutConvertedDataHandsOverToSetup) {
  const auto bundle = dir / "Emberlane.app" / "Contents" / "MacOS";
  const auto exe = copy_emberlane_to(bundle);
  write_file(bundle / "emberlane-setup", "#!/bin/sh\necho \"setup ran with $# arguments in $PWD\"\nexit 7\n");
  std::filesystem::permissions(bundle / "emberlane-setup", std::filesystem::perms::owner_all);
  const std::map<std::string, std::string> env = {{"EMBERLANE_LOG_DIR", (dir / "logs").string()}};

  Ran r = testing::run(exe, {}, dir / "home", env);
  EXPECT_EQ(r.status, 7);
  EXPECT_THAT(r.out, StartsWith("setup ran with 0 arguments in "));
  EXPECT_EQ(r.err, "runewarden: no converted game data yet: starting Emberlane Setup (" +
                       (bundle / "emberlane-setup").string() +
                       "). To play the installation unconverted, start emberlane with --install DIR\n");
  EXPECT_THAT(read_file(only_file(dir / "logs", "emberlane-")), HasSubstr("] runewarden: no converted game data"));

  // Any argument skips the hand-over.
  r = testing::run(exe, {"run"}, dir / "home", env);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, StartsWith("emberlane: rw error [schema]: No Runewarden"));

  // So does converted data beside the program.
  std::filesystem::create_directories(bundle / "textures");
  r = testing::run(exe, {}, dir / "home", env);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, StartsWith("emberlane: rw error [schema]: No Runewarden"));

  // A setup program that cannot be started leaves the start to the game.
  std::filesystem::remove(bundle / "textures");
  std::filesystem::permissions(bundle / "emberlane-setup", std::filesystem::perms::owner_read);
  r = testing::run(exe, {}, dir / "home", env);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("\nrunewarden: could not start " + (bundle / "emberlane-setup").string() + ": "));
  EXPECT_THAT(r.err, HasSubstr("\nemberlane: rw error [schema]: No Runewarden"));
}

TEST_F(Runs, ABareStartOutsideAnAppFolderNeverStartsSetup) {
  const auto exe = copy_emberlane_to(dir / "bin");
  write_file(dir / "bin" / "emberlane-setup", "#!/bin/sh\nexit 7\n");
  std::filesystem::permissions(dir / "bin" / "emberlane-setup", std::filesystem::perms::owner_all);
  const Ran r = testing::run(exe, {}, dir / "home");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, StartsWith("emberlane: rw error [schema]: No Runewarden"));
}

}  // namespace
}  // namespace emberlane
