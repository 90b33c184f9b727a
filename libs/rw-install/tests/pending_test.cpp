#include "rw/install/pending.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "fixture.hpp"
#include "rw/install/wiring.hpp"

using namespace rw_install;
using fixture::TempDir;
using pending::PendingUpdates;
namespace fs = std::filesystem;

namespace {

// A stand-in for the setup program: it records its process id, arguments,
// the converted-folder variable it was given and its working folder, then
// sleeps for STUB_SLEEP seconds.
void put_stub(const fs::path& folder) {
  const fs::path p = folder / "emberlane-setup";
  fixture::write(p,
                 "#!/bin/sh\n"
                 "printf '%s|%s|%s|%s\\n' \"$$\" \"$*\" \"${EMBERLANE_GAMEDATA-unset}\" \"$(pwd)\" >> \"$STUB_LOG\"\n"
                 "exec sleep \"${STUB_SLEEP:-0}\"\n");
  fs::permissions(p, fs::perms::owner_all);
}

std::vector<std::string> stub_lines(const fs::path& log, std::size_t want) {
  std::vector<std::string> lines;
  for (int i = 0; i < 500; ++i) {
    lines.clear();
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() >= want) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return lines;
}

std::vector<std::string> field(const std::string& line, int n) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  for (std::string part; std::getline(ss, part, '|');) out.push_back(part);
  return {out.at(static_cast<std::size_t>(n))};
}

// No child of this process is left: neither running nor a zombie.
bool no_children() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

PendingUpdate record(std::string tag) {
  PendingUpdate r;
  r.format = 1;
  r.tag = std::move(tag);
  r.asset = "a.zip";
  r.url = "https://example.invalid/a.zip";
  r.sha256 = std::string(64, 'a');
  return r;
}

class HandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    game = dir / "game";
    fixture::mkdir(game);
    put_stub(game);
    log = dir / "stub.log";
    fixture::set_env("STUB_LOG", log.string());
    fixture::set_env("EMBERLANE_LOG_DIR", (dir / "logs").string());
    for (const char* v : {"EMBERLANE_UPDATE_DIR", "EMBERLANE_GAMEDATA", "EMBERLANE_SETUP", "STUB_SLEEP",
                          "EMBERLANE_CONFIG"}) {
      fixture::set_env(v, std::nullopt);
    }
  }
  TempDir dir;
  fs::path game;
  fs::path log;
};

TEST_F(HandOff, BackgroundCheckWhenNoCheckIsRecorded) {
  fixture::set_env("EMBERLANE_UPDATE_DIR", (dir / "records").string());
  PendingUpdates u = PendingUpdates::start_at(game, std::nullopt);
  EXPECT_TRUE(u.check_started);
  EXPECT_FALSE(u.apply_started);
  EXPECT_EQ(u.setup, game / "emberlane-setup");
  auto lines = stub_lines(log, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(field(lines[0], 1)[0], "--check-pending --location " + game.string() + " --updates " +
                                       (dir / "records").string());
  EXPECT_EQ(field(lines[0], 3)[0], game.string());  // run in the install location
  EXPECT_TRUE(no_children());

}

TEST_F(HandOff, PendingRecordStartsExactlyOneApplyRun) {
  ASSERT_TRUE(write_pending(game, record("2.0")).ok());
  PendingUpdates u = PendingUpdates::start_at(game, std::nullopt);
  ASSERT_TRUE(u.pending);
  EXPECT_TRUE(u.apply_started);
  EXPECT_FALSE(u.check_started);  // whatever the last check says
  u.poll();
  u.poll();
  u.spawn_helper(game);
  auto lines = stub_lines(log, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(field(lines[0], 1)[0], "--apply-pending --wait-pid " + std::to_string(::getpid()) + " --location " +
                                       game.string());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(stub_lines(log, 0).size(), 1u);
  EXPECT_TRUE(no_children());
}

TEST_F(HandOff, GameEndsWhileTheApplyRunGoesOn) {
  ASSERT_TRUE(write_pending(game, record("2.0")).ok());
  fixture::set_env("STUB_SLEEP", "30");
  // The "game" writes its standard streams into a pipe, as into its log.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t game_pid = ::fork();
  ASSERT_GE(game_pid, 0);
  if (game_pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    PendingUpdates u = PendingUpdates::start_at(game, std::nullopt);
    ::_exit(u.apply_started && u.message.empty() ? 0 : 1);
  }
  ::close(fds[1]);
  // The pipe reaches its end once the game has ended: the apply run does not
  // hold the game's streams.
  char buf[256];
  while (::read(fds[0], buf, sizeof buf) > 0) {
  }
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(game_pid, &status, 0), game_pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto lines = stub_lines(log, 1);
  ASSERT_EQ(lines.size(), 1u);
  const pid_t stub = static_cast<pid_t>(std::stol(field(lines[0], 0)[0]));
  EXPECT_EQ(field(lines[0], 1)[0], "--apply-pending --wait-pid " + std::to_string(game_pid) + " --location " +
                                       game.string());
  // Still running after the game ended, and not a zombie of anyone's.
  EXPECT_EQ(::kill(stub, 0), 0);
  std::ifstream stat("/proc/" + std::to_string(stub) + "/stat");
  std::string pid_text, comm, state;
  stat >> pid_text >> comm >> state;
  EXPECT_NE(state, "Z");
  EXPECT_TRUE(no_children());
  ::kill(stub, SIGTERM);
}

TEST_F(HandOff, WhereTheSetupProgramIsLookedFor) {
  // Never beside the update records or the converted data.
  const fs::path records = dir / "records";
  put_stub(records);
  fixture::set_env("EMBERLANE_UPDATE_DIR", records.string());
  fixture::set_env("EMBERLANE_SETUP", (dir / "game").string());  // a folder: passed over
  testing::internal::CaptureStderr();
  PendingUpdates none = PendingUpdates::start_at(std::nullopt, dir / "elsewhere");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(none.setup);
  EXPECT_EQ(none.location, dir / "elsewhere");
  EXPECT_EQ(none.message, "emberlane-setup was not found; the update check needs the launcher beside the game");
  EXPECT_EQ(err, "runewarden: " + none.message + "\n");

  // The install location when the program's folder is unknown.
  EXPECT_EQ(PendingUpdates::start_at(std::nullopt, game).setup, game / "emberlane-setup");
  // An explicit setting naming a file comes first.
  put_stub(dir / "mine");
  fixture::set_env("EMBERLANE_SETUP", (dir / "mine/emberlane-setup").string());
  EXPECT_EQ(PendingUpdates::start_at(game, std::nullopt).setup, dir / "mine/emberlane-setup");

  // A file that cannot be run names the program and the reason.
  fixture::write(dir / "noexec/emberlane-setup", "");
  fixture::set_env("EMBERLANE_SETUP", (dir / "noexec/emberlane-setup").string());
  testing::internal::CaptureStderr();
  PendingUpdates bad = PendingUpdates::start_at(game, std::nullopt);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(bad.check_started);
  EXPECT_EQ(bad.message.rfind("could not start " + (dir / "noexec/emberlane-setup").string() + ": ", 0), 0u)
      << bad.message;
  EXPECT_TRUE(no_children());
}

TEST_F(HandOff, LauncherAndArguments) {
  PendingUpdates u;
  EXPECT_EQ(u.open_launcher(), std::optional<std::string>("the install folder is unknown"));
  u.records_base = dir / "base";
  EXPECT_EQ(u.apply_arguments(dir / "base"),
            (std::vector<std::string>{"--apply-pending", "--wait-pid", std::to_string(::getpid()), "--location",
                                      (dir / "base").string()}));
  u.location = game;
  u.setup = game / "emberlane-setup";
  EXPECT_FALSE(u.open_launcher());
  auto lines = stub_lines(log, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(field(lines[0], 1)[0], "--location " + game.string() + " --updates " + (dir / "base").string());

  EXPECT_TRUE(pending::same_folder("/a//b/./c", "/a/b/c/"));
  EXPECT_FALSE(pending::same_folder("/a/b", "/a/b/c"));
  EXPECT_FALSE(pending::same_folder("/a/b/../c", "/a/c"));
}

TEST_F(HandOff, FixtureNeverStartsAnApplyRun) {
  PendingUpdates u = PendingUpdates::start_at(game, std::nullopt);
  ASSERT_EQ(stub_lines(log, 1).size(), 1u);  // the background check
  u.dismissed = true;
  ASSERT_FALSE(u.fixture("2.0", std::nullopt));
  const auto first = u.records_base;
  ASSERT_FALSE(u.fixture("2.0", std::make_pair(std::string("textures.elpak"), std::uint64_t{5})));
  EXPECT_NE(u.records_base, first);
  ASSERT_TRUE(u.pending);
  EXPECT_EQ(u.pending->tag, "2.0");
  EXPECT_EQ(u.pending->asset, "emberlane-2.0-windows-x86_64.zip");
  EXPECT_EQ(u.pending->stages, (std::vector<StageAsset>{{"textures.elpak", 5, ""}}));
  EXPECT_FALSE(u.dismissed);
  u.last_poll.reset();
  u.poll();
  u.spawn_helper(*u.records_base);
  EXPECT_FALSE(u.apply_started);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(stub_lines(log, 0).size(), 1u);
  for (const auto& f : {*first, *u.records_base}) fs::remove_all(f);
}

// Runs last: the published converted folder stays for the rest of the process.
TEST_F(HandOff, ZPublishedGamedataReachesTheChild) {
  // Without an update folder the records lie in the program's folder, so no
  // "--updates"; the published converted folder (never set in this process's
  // environment) takes the records and reaches the child's environment.
  PendingUpdates plain = PendingUpdates::start_at(game, std::nullopt);
  wiring::publish_gamedata(dir / "gd");
  PendingUpdates published = PendingUpdates::start_at(game, std::nullopt);
  EXPECT_EQ(published.records_base, dir / "gd");
  EXPECT_EQ(std::getenv("EMBERLANE_GAMEDATA"), nullptr);
  auto lines = stub_lines(log, 2);
  ASSERT_EQ(lines.size(), 2u);
  std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return field(a, 1)[0].size() < field(b, 1)[0].size();
  });
  EXPECT_EQ(field(lines[0], 1)[0], "--check-pending --location " + game.string());
  EXPECT_EQ(field(lines[0], 2)[0], "unset");
  EXPECT_EQ(field(lines[1], 1)[0], "--check-pending --location " + game.string() + " --updates " + (dir / "gd").string());
  EXPECT_EQ(field(lines[1], 2)[0], (dir / "gd").string());
  EXPECT_TRUE(no_children());
}


}  // namespace
