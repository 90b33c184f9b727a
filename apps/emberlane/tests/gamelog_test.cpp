#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "spine/gamelog.hpp"
#include "spine/version.hpp"
#include "support.hpp"

namespace emberlane::gamelog {
namespace {

using emberlane::testing::lines_of;
using emberlane::testing::names_in;
using emberlane::testing::only_file;
using emberlane::testing::read_file;
using emberlane::testing::TempDir;
using emberlane::testing::write_file;

TEST(GameLog, ModeFollowsLogDirOverrideAndKindOfRun) {
  using V = std::vector<std::string>;
  using O = std::optional<std::string>;
  struct Case {
    V arguments;
    O override_dir;
    LogMode want;
  };
  const Case cases[] = {
      {{}, std::nullopt, LogMode::by_default()},
      {{"run", "--config", "x.cfg"}, std::nullopt, LogMode::by_default()},
      {{"play", "--map", "a.map"}, std::nullopt, LogMode::none()},
      {{"play", "--map", "a.map", "--log-dir", "/l"}, std::nullopt, LogMode::in("/l")},
      {{"--log-dir=/a", "--log-dir="}, std::nullopt, LogMode::in("/a")},
      {{"--log-dir="}, std::nullopt, LogMode::by_default()},
      {{"--log-dir"}, std::nullopt, LogMode::by_default()},
      {{"--log-dir", "/a", "--log-dir", "/b"}, std::nullopt, LogMode::in("/b")},
      {{"--install", "run"}, std::nullopt, LogMode::by_default()},
      {{"--install", "play"}, std::nullopt, LogMode::by_default()},
      {{"--title", "--smoke"}, std::nullopt, LogMode::by_default()},
      {{"--smoke"}, std::nullopt, LogMode::none()},
      {{"run", "--headless"}, std::nullopt, LogMode::none()},
      {{"--steps=3"}, std::nullopt, LogMode::none()},
      {{"--version"}, std::nullopt, LogMode::none()},
      {{"sheet", "render"}, std::nullopt, LogMode::none()},
      {{"x"}, std::nullopt, LogMode::none()},
      {{}, "", LogMode::by_default()},
      {{"play"}, "", LogMode::none()},
      {{}, "/env", LogMode::in("/env")},
      {{"play", "--smoke"}, "/env", LogMode::in("/env")},
      {{"--log-dir", "/a"}, "/env", LogMode::in("/a")},
  };
  for (const auto& c : cases) {
    const LogMode got = mode_for(c.arguments, c.override_dir);
    EXPECT_EQ(got.kind, c.want.kind) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(got.folder, c.want.folder) << ::testing::PrintToString(c.arguments);
  }
}

// Dates counted one day at a time, the slow and obvious way.
struct NaiveDate {
  int year = 1970, month = 1, day = 1;
  static bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
  int month_days() const {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
  }
  void next() {
    if (++day > month_days()) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
};

std::string formatted(const NaiveDate& d, int h, int m, int s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", d.year, d.month, d.day, h, m, s);
  return buf;
}

TEST(GameLog, StampMatchesACalendarCountedDayByDay) {
  EXPECT_EQ(stamp(0), "19700101-000000");
  EXPECT_EQ(stamp(2147483647), "20380119-031407");
  EXPECT_EQ(stamp(2147483648), "20380119-031408");
  EXPECT_EQ(stamp(951782400), "20000229-000000");
  EXPECT_EQ(stamp(4107542399), "21000228-235959");
  EXPECT_EQ(stamp(4107542400), "21000301-000000");
  EXPECT_EQ(stamp(253402300799), "99991231-235959");
  NaiveDate d;
  for (std::uint64_t day = 0; d.year <= 2500; ++day, d.next()) {
    const std::uint64_t second = (day * 7919) % 86400;  // a different time of day each day
    ASSERT_EQ(stamp(day * 86400 + second),
              formatted(d, static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                        static_cast<int>(second % 60)));
  }
  EXPECT_LE(stamp(UINT64_MAX).size(), kStampMax);
}

TEST(GameLog, TimePrefixIsRightAlignedWithThreeDecimals) {
  EXPECT_EQ(time_prefix(std::chrono::milliseconds(1250)), "[+   1.250s] ");
  EXPECT_EQ(time_prefix(std::chrono::nanoseconds(0)), "[+   0.000s] ");
  EXPECT_EQ(time_prefix(std::chrono::seconds(12345)), "[+12345.000s] ");
}

TEST(GameLog, HeaderNamesBuildStartSystemProgramAndQuotedArguments) {
  const auto lines = lines_of(header(0, "/games/emberlane", {"a b", "q\"\\\n\r\t", ""}));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Emberlane " + std::string(build::version()) + " (" + std::string(build::build_id()) + ")");
  EXPECT_EQ(lines[1], "started: 19700101-000000 UTC");
  EXPECT_THAT(lines[2], ::testing::MatchesRegex("system: linux [a-z0-9_]+"));
  EXPECT_EQ(lines[3], "exe: /games/emberlane");
  EXPECT_EQ(lines[4], R"(arguments: ["a b", "q\"\\\n\r\t", ""])");
  EXPECT_EQ(lines[5], "-----");
  EXPECT_EQ(lines_of(header(0, "x", {}))[4], "arguments: []");
}

TEST(GameLog, RotateDeletesTheOldestOfTheFamilyOnly) {
  TempDir dir;
  for (int i = 10; i < 22; ++i) write_file(dir / ("emberlane-200001" + std::to_string(i) + "-000000-7.log"), "x");
  write_file(dir / "emberlane-20000101-000000-7.txt", "other suffix");
  write_file(dir / "old-emberlane-1.log", "other prefix");
  std::filesystem::create_directories(dir / "emberlane-19990101-000000-1.log");  // a folder
  const auto deleted = rotate(dir.path(), "emberlane-", ".log", 9);
  EXPECT_EQ(deleted, (std::vector<std::filesystem::path>{dir / "emberlane-20000110-000000-7.log",
                                                          dir / "emberlane-20000111-000000-7.log",
                                                          dir / "emberlane-20000112-000000-7.log"}));
  EXPECT_EQ(names_in(dir.path()).size(), 9u + 3u);
  EXPECT_TRUE(rotate(dir.path(), "emberlane-", ".log", 9).empty());
  EXPECT_TRUE(rotate(dir / "missing", "emberlane-", ".log", 0).empty());
}

// A line of the log file after the header: a time prefix, then the text.
std::string text_of(const std::string& line) {
  EXPECT_THAT(line.substr(0, 13), ::testing::MatchesRegex(R"(\[\+ *[0-9]+\.[0-9]{3}s\] )")) << line;
  return line.size() < 13 ? std::string() : line.substr(13);
}

TEST(GameLog, OpenLogWritesHeaderPrefixesLinesOnceAndRotatesOldLogs) {
  TempDir dir;
  for (int i = 10; i < 22; ++i) write_file(dir / ("emberlane-200001" + std::to_string(i) + "-000000-7.log"), "x");
  ASSERT_TRUE(open_log(LogMode::in(dir.path()), {"--log-dir", dir.path().string()}));
  const auto path = log_path();
  ASSERT_TRUE(path);
  EXPECT_EQ(log_dir(), dir.path());
  EXPECT_FALSE(is_player_run());
  EXPECT_THAT(path->filename().string(),
              ::testing::MatchesRegex("emberlane-[0-9]{8}-[0-9]{6}-" + std::to_string(::getpid()) + "\\.log"));
  EXPECT_EQ(names_in(dir.path()).size(), 10u);
  EXPECT_FALSE(std::filesystem::exists(dir / "emberlane-20000112-000000-7.log"));

  write_bytes("abc");
  write_bytes("def\nghi\n");
  write_line("");
  write_line("done\n");
  write_bytes("tail");
  finish();
  const auto lines = lines_of(read_file(*path));
  ASSERT_EQ(lines.size(), 6u + 5u);
  EXPECT_EQ(lines[1].rfind("started: ", 0), 0u);
  EXPECT_EQ(lines[5], "-----");
  EXPECT_EQ(text_of(lines[6]), "abcdef");
  EXPECT_EQ(text_of(lines[7]), "ghi");
  EXPECT_EQ(text_of(lines[8]), "");
  EXPECT_EQ(text_of(lines[9]), "done");
  EXPECT_EQ(text_of(lines[10]), "tail");
}

TEST(GameLog, ChunksMentioningTroubleForceTheFileToDisk) {
  TempDir dir;
  ASSERT_TRUE(open_log(LogMode::in(dir.path()), {}));
  struct Case {
    std::string chunk;
    bool syncs;
  };
  const Case cases[] = {
      {"warn: nothing serious\n", false},
      {"DEVICE LOST\n", true},
      {"the Upload Failed", true},
      {"out of Memory\n", true},
      {"a Fault\n", true},
      {"PaNiC", true},
      {"fatal\n", true},
      {"Error 3\n", true},
      {"err", false},
      {"or\n", false},  // the words are looked for per chunk
      {"failure\n", false},
  };
  for (const auto& c : cases) {
    const std::uint64_t before = sync_count();
    write_bytes(c.chunk);
    EXPECT_EQ(sync_count() - before, c.syncs ? 1u : 0u) << c.chunk;
  }
}

TEST(GameLog, WithoutALogNothingIsWritten) {
  EXPECT_FALSE(open_log(LogMode::none(), {}));
  write_bytes("error\n");
  write_line("x");
  EXPECT_EQ(sync_count(), 0u);
  EXPECT_EQ(log_path(), std::nullopt);
  EXPECT_EQ(log_dir(), std::nullopt);
  EXPECT_FALSE(is_player_run());
}

TEST(GameLog, AFolderThatCannotBeMadeLeavesNoLogButAPlayerRun) {
  TempDir dir;
  write_file(dir / "blocked", "a file where the folder should be");
  const auto folder = dir / "blocked" / "logs";

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(open_log(LogMode::in(folder), {}));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("emberlane: no game log (cannot write " + folder.string() + ": ", 0), 0u) << err;
  EXPECT_FALSE(is_player_run());  // an explicit folder is no player run

  ::setenv("EMBERLANE_LOG_DIR", folder.c_str(), 1);  // where the default mode looks first
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(open_log(LogMode::by_default(), {}));
  err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("EMBERLANE_LOG_DIR");
  EXPECT_EQ(err.rfind("emberlane: no game log (cannot write ", 0), 0u) << err;
  EXPECT_TRUE(is_player_run());
  EXPECT_EQ(log_path(), std::nullopt);
}

TEST(GameLogDeathTest, StandardStreamsReachTheConsoleAndTheLog) {
  TempDir dir;
  EXPECT_EXIT(
      {
        if (!start(LogMode::in(dir.path()), {})) std::_Exit(3);
        std::printf("to stdout\n");
        std::fprintf(stderr, "to stderr\n");
        finish();
        std::fprintf(stderr, "after the end\n");
        write_line("only in the file");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "to stderr\nafter the end\n");
  const std::string log = read_file(only_file(dir.path(), "emberlane-"));
  std::vector<std::string> texts;
  const auto lines = lines_of(log);
  for (std::size_t i = 6; i < lines.size(); ++i) texts.push_back(text_of(lines[i]));
  EXPECT_THAT(texts, ::testing::UnorderedElementsAre("to stdout", "to stderr", "only in the file"));
}

}  // namespace
}  // namespace emberlane::gamelog
