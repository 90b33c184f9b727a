#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "rw/core/fatal.hpp"
#include "spine/crash.hpp"
#include "spine/gamelog.hpp"
#include "support.hpp"

namespace emberlane::crash {
namespace {

using emberlane::testing::lines_of;
using emberlane::testing::names_in;
using emberlane::testing::only_file;
using emberlane::testing::read_file;
using emberlane::testing::TempDir;
using emberlane::testing::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The log's text after its header, without the time prefixes.
std::string console_text(const std::string& log) {
  std::string out;
  const auto lines = lines_of(log);
  for (std::size_t i = 6; i < lines.size(); ++i) {
    const auto at = lines[i].find("s] ");
    out += (at == std::string::npos ? lines[i] : lines[i].substr(at + 3)) + "\n";
  }
  return out;
}

// Opens a log in `folder` as a player's run would (the default mode, pointed
// there through the variable the default folder honours).
void open_player_log(const fs::path& folder) {
  ::setenv("EMBERLANE_LOG_DIR", folder.c_str(), 1);
  ASSERT_TRUE(gamelog::open_log(gamelog::LogMode::by_default(), {}));
  ::unsetenv("EMBERLANE_LOG_DIR");
}

TEST(Crash, DialogTextShowsTheFirstLineTheFilesAndTheSave) {
  const fs::path report = "/l/crash-1.txt", log = "/l/emberlane-1.log";
  const std::string head = "Emberlane has stopped because of an internal error.\n\n";
  const std::string files = "\nThe error report was saved to:\n/l/crash-1.txt\n\nThe game log is:\n/l/emberlane-1.log\n"
                            "\nPlease send these files when you report the problem.\n";
  struct Case {
    std::string message;
    std::optional<fs::path> report, log;
    std::optional<SaveOutcome> outcome;
    std::string want;
  };
  const Case cases[] = {
      {"boom", report, log, std::nullopt, head + "boom\n" + files + "\nYour saves were not touched.\n"},
      {"first\r\nsecond\nthird", std::nullopt, std::nullopt, std::nullopt,
       head + "first\n\nYour saves were not touched.\n"},
      {"", std::nullopt, log, SaveOutcome::saved("/s/Ann~CRASH-1.sav"),
       head + "\n\nThe game log is:\n/l/emberlane-1.log\n\nPlease send these files when you report the problem.\n"
              "\nYour game was saved as:\n/s/Ann~CRASH-1.sav\n(your other saves were not touched)\n"},
      {"boom", report, std::nullopt, SaveOutcome::failed("disk full"),
       head + "boom\n\nThe error report was saved to:\n/l/crash-1.txt\n"
              "\nPlease send these files when you report the problem.\n"
              "\nYour game could not be saved automatically (disk full). Your other saves were not touched.\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(panic_dialog_text(c.message, c.report, c.log, c.outcome), c.want) << c.message;
  EXPECT_EQ(files_paragraph(std::nullopt, std::nullopt), "");
}

TEST(Crash, EmergencySaveNamesCleanThePlayerName) {
  EXPECT_EQ(emergency_save_name("  Ann  ", 0), "Ann~CRASH-19700101-000000.sav");
  EXPECT_EQ(emergency_save_name("a/b:c", 86399), "abc~CRASH-19700101-235959.sav");
  for (const char* name : {"<>:\"/\\|?*", "", " \t ", "\x01/"})
    EXPECT_EQ(emergency_save_name(name, 0).rfind("Player~CRASH-19700101-000000.sav", 0), 0u) << name;
}

TEST(Crash, ReportFilesAppendByNameAndKeepTheTenNewest) {
  TempDir dir;
  const fs::path folder = dir / "made" / "here";
  auto first = write_crash_file(folder, 0, 42, "one\n");
  ASSERT_TRUE(first.ok()) << first.error().display();
  EXPECT_EQ(*first, folder / "crash-19700101-000000-42.txt");
  ASSERT_TRUE(write_crash_file(folder, 0, 42, "two\n").ok());
  EXPECT_EQ(read_file(*first), "one\ntwo\n");

  for (int i = 10; i < 21; ++i) write_file(dir / "full" / ("crash-200001" + std::to_string(i) + "-000000-1.txt"), "");
  write_file(dir / "full" / "crash-19990101-000000-1.log", "another family");
  ASSERT_TRUE(write_crash_file(dir / "full", 4102444800, 1, "new").ok());  // 2100-01-01
  auto names = names_in(dir / "full");
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names.front(), "crash-19990101-000000-1.log");
  EXPECT_EQ(names[1], "crash-20000112-000000-1.txt");
  EXPECT_EQ(names.back(), "crash-21000101-000000-1.txt");

  write_file(dir / "blocked", "");
  auto blocked = write_crash_file(dir / "blocked" / "sub", 0, 1, "x");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().kind(), rw_core::ErrorKind::Io);
}

TEST(Crash, TwoReportsOfOneProcessShareOneFile) {
  TempDir dir;
  ASSERT_TRUE(gamelog::open_log(gamelog::LogMode::in(dir.path()), {}));
  ::testing::internal::CaptureStderr();
  report_fatal("first\nwith a second line", rw_core::SourceLocation::current());
  report_fatal("again", rw_core::SourceLocation::current());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("internal error: first\nwith a second line at "));
  EXPECT_THAT(err, Not(HasSubstr("Emberlane - error")));  // no player run, no message

  const fs::path report = only_file(dir.path(), "crash-");
  EXPECT_EQ(last_crash(), report);
  const std::string body = read_file(report);
  EXPECT_EQ(count_of(body, " crash report\n"), 2u);
  const auto lines = lines_of(body);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_THAT(lines[0], ::testing::MatchesRegex("Emberlane [0-9.]+ \\(.+\\) crash report"));
  EXPECT_THAT(lines[1], ::testing::MatchesRegex("time: [0-9]{8}-[0-9]{6} UTC"));
  EXPECT_EQ(lines[2].rfind("thread: ", 0), 0u);
  EXPECT_EQ(lines[3], "panic: first");
  EXPECT_EQ(lines[4], "with a second line");
  EXPECT_THAT(lines[5], ::testing::MatchesRegex("at: .*crash_test\\.cpp:[0-9]+:[0-9]+"));
  EXPECT_EQ(lines[6], "game log: " + gamelog::log_path()->string());
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "backtrace:");

  const std::string log = read_file(*gamelog::log_path());
  EXPECT_EQ(count_of(log, "FATAL: crash report: " + report.string() + "\n"), 2u);
  EXPECT_THAT(log, ::testing::ContainsRegex("FATAL: panic on thread '[^']+': again at .*crash_test\\.cpp:[0-9]+:[0-9]+"));
}

TEST(Crash, MessagesGoToPlayersOnceUnlessSilenced) {
  struct Case {
    std::optional<std::string> no_dialog;
    bool shown;
  };
  for (const Case& c : {Case{std::nullopt, true}, Case{"1", false}, Case{"yes", true}, Case{"11", true},
                        Case{"", true}}) {
    TempDir dir;
    EXPECT_EXIT(
        {
          open_player_log(dir.path());
          if (c.no_dialog) ::setenv("EMBERLANE_NO_DIALOG", c.no_dialog->c_str(), 1);
          show_once("Title", "the text");
          show_once("Title", "a second text");
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), c.shown ? "^Title: the text\n$" : "^$")
        << c.no_dialog.value_or("(unset)");
  }
}

TEST(Crash, ToolRunsShowAndAskNothing) {
  TempDir dir;
  ASSERT_TRUE(gamelog::open_log(gamelog::LogMode::in(dir.path()), {}));
  bool presented = false, asked = false;
  set_presenter([&](std::string_view, std::string_view) { presented = true; });
  set_asker([&](std::string_view, std::string_view) { return asked = true; });
  ::testing::internal::CaptureStderr();
  show_once("Title", "text");
  EXPECT_FALSE(ask_yes_no("Title", "question?"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(presented || asked);
}

TEST(Crash, PlayersAreAskedThroughTheSlotOrAnsweredNo) {
  TempDir dir;
  open_player_log(dir.path());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ask_yes_no("Emberlane - your last game", "Load it?"));
  EXPECT_FALSE(ask_yes_no("Again", "Still no?"));  // questions have no once-flag
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Emberlane - your last game: Load it?\nAgain: Still no?\n");

  std::string seen;
  set_asker([&](std::string_view title, std::string_view question) {
    seen = std::string(title) + "|" + std::string(question);
    return true;
  });
  set_presenter([&](std::string_view title, std::string_view text) { seen += "|" + std::string(title) + "|" + std::string(text); });
  EXPECT_TRUE(ask_yes_no("T", "Q"));
  show_once("M", "body");
  EXPECT_EQ(seen, "T|Q|M|body");
}

TEST(Crash, StartupFailureNamesTheLogButAsksForNoFiles) {
  TempDir dir;
  EXPECT_EXIT(
      {
        open_player_log(dir.path());
        startup_error("rw error [schema]: it broke");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^Emberlane - cannot start: Emberlane could not start.\n\nrw error \\[schema\\]: it broke\n\n"
      "The game log is:\n[^\n]*emberlane-[^\n]*\\.log\n\n$");
  EXPECT_THAT(read_file(only_file(dir.path(), "emberlane-")), HasSubstr("] FATAL: rw error [schema]: it broke\n"));
  EXPECT_TRUE(names_in(dir.path()).size() == 1u);  // no crash report

  EXPECT_EXIT(
      {
        write_file(dir / "blocked", "");
        ::setenv("EMBERLANE_LOG_DIR", (dir / "blocked" / "logs").c_str(), 1);
        gamelog::open_log(gamelog::LogMode::by_default(), {});
        startup_error("no log");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "\nEmberlane - cannot start: Emberlane could not start.\n\nno log\n\n$");
}

// ---- Fatal errors, each in a child process ---------------------------------

TEST(CrashDeathTest, AFatalErrorLeavesLogLinesAReportAndOneMessage) {
  TempDir dir;
  EXPECT_EXIT(
      {
        ::setenv("EMBERLANE_LOG_DIR", dir.path().c_str(), 1);
        gamelog::start(gamelog::LogMode::by_default(), {});
        install_hook();
        rw_core::fatal("boom\nwith details");
      },
      ::testing::ExitedWithCode(101),
      "internal error: boom\nwith details at [^\n]*crash_test\\.cpp:[0-9]+:[0-9]+\n"
      "Emberlane - error: Emberlane has stopped because of an internal error.\n\nboom\n\n"
      "The error report was saved to:\n[^\n]*crash-[0-9-]+\\.txt\n\nThe game log is:\n");
  const fs::path report = only_file(dir.path(), "crash-");
  const std::string log = read_file(only_file(dir.path(), "emberlane-"));
  EXPECT_THAT(log, ::testing::ContainsRegex("FATAL: panic on thread '[^']+': boom\n"));
  EXPECT_THAT(log, ::testing::ContainsRegex("with details at [^\n]*crash_test\\.cpp:[0-9]+:[0-9]+\n"));
  EXPECT_THAT(log, HasSubstr("] FATAL: crash report: " + report.string() + "\n"));
  EXPECT_EQ(count_of(log, "Emberlane - error: "), 1u);  // standard error is copied into the log
  const std::string body = read_file(report);
  EXPECT_THAT(body, HasSubstr("\npanic: boom\nwith details\nat: "));
  EXPECT_THAT(body, HasSubstr("\n\nbacktrace:\n"));
}

TEST(CrashDeathTest, AnUncaughtExceptionIsAFatalErrorWithItsText) {
  TempDir dir;
  EXPECT_EXIT(
      {
        gamelog::open_log(gamelog::LogMode::in(dir.path()), {});
        install_hook();
        std::thread([] { throw std::runtime_error("thrown away"); }).join();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(101), "internal error: thrown away\n");
  EXPECT_THAT(read_file(only_file(dir.path(), "emberlane-")),
              HasSubstr("': thrown away at (unknown)\n"));
  EXPECT_THAT(read_file(only_file(dir.path(), "crash-")), HasSubstr("\npanic: thrown away\nat: (unknown)\n"));
}

TEST(CrashDeathTest, AFatalErrorOnAnotherThreadEndsTheProcessToo) {
  TempDir dir;
  EXPECT_EXIT(
      {
        gamelog::open_log(gamelog::LogMode::in(dir.path()), {});
        install_hook();
        std::thread worker([] {
          ::pthread_setname_np(::pthread_self(), "worker-7");
          rw_core::fatal("worker broke");
        });
        worker.join();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(101), "internal error: worker broke");
  EXPECT_THAT(read_file(only_file(dir.path(), "crash-")), HasSubstr("\nthread: worker-7\npanic: worker broke\n"));
}

TEST(CrashDeathTest, RunsWithoutALogEndWith101AndTheStandardReportOnly) {
  TempDir dir;
  EXPECT_EXIT(
      {
        ::chdir(dir.path().c_str());
        install_ending();
        rw_core::fatal("quiet");
      },
      ::testing::ExitedWithCode(101), "^internal error: quiet at [^\n]*\n$");
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(CrashDeathTest, TheGuardedWindowThreadSavesAndShowsOneMessageWithTheSave) {
  struct Case {
    const char* name;
    EmergencySave save;
    std::string save_line;
    std::string message_part;
  };
  const Case cases[] = {
      {"written", [] { return SaveOutcome::saved("/saves/Ann~CRASH-1.sav"); },
       "emergency save written: /saves/Ann~CRASH-1.sav",
       "\nYour game was saved as:\n/saves/Ann~CRASH-1.sav\n(your other saves were not touched)\n"},
      {"failed", [] { return SaveOutcome::failed("there is no running game to save"); },
       "emergency save failed: there is no running game to save",
       "\nYour game could not be saved automatically (there is no running game to save)."},
      {"fatal in the save",
       []() -> SaveOutcome { rw_core::fatal("the save broke"); },
       "emergency save failed: the save itself failed with an internal error",
       "\nYour game could not be saved automatically (the save itself failed with an internal error)."},
      {"exception in the save", []() -> SaveOutcome { throw std::runtime_error("the save threw"); },
       "emergency save failed: the save itself failed with an internal error",
       "(the save itself failed with an internal error)."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    EXPECT_EXIT(
        {
          ::setenv("EMBERLANE_LOG_DIR", dir.path().c_str(), 1);
          gamelog::start(gamelog::LogMode::by_default(), {});
          install_hook();
          Guarded guard(c.save);
          rw_core::fatal("boom");
        },
        ::testing::ExitedWithCode(101), "")
        << c.name;
    const std::string log = console_text(read_file(only_file(dir.path(), "emberlane-")));
    EXPECT_EQ(count_of(log, "Emberlane - error: "), 1u) << c.name;
    EXPECT_THAT(log, HasSubstr("\nFATAL: " + c.save_line + "\n")) << c.name;
    EXPECT_THAT(log, HasSubstr(c.message_part)) << c.name;
    EXPECT_THAT(log, HasSubstr("Emberlane has stopped because of an internal error.\n\nboom\n")) << c.name;
    const std::string report = read_file(only_file(dir.path(), "crash-"));
    EXPECT_THAT(report, HasSubstr("\n" + c.save_line + "\n")) << c.name;
  }
}

TEST(CrashDeathTest, AFatalSignalWritesAReportAndEndsByTheSignal) {
  TempDir dir;
  EXPECT_EXIT(
      {
        ::setenv("EMBERLANE_LOG_DIR", dir.path().c_str(), 1);
        gamelog::start(gamelog::LogMode::by_default(), {});
        install_hook();
        std::raise(SIGFPE);
      },
      ::testing::KilledBySignal(SIGFPE),
      "internal error: fatal signal SIGFPE\nEmberlane - error: Emberlane has stopped because of an internal "
      "error.\n\nfatal signal SIGFPE\n\nThe error report was saved to:\n");
  const std::string report = read_file(only_file(dir.path(), "crash-"));
  EXPECT_THAT(report, ::testing::ContainsRegex("crash report\ntime: [0-9]{8}-[0-9]{6} UTC\nthread: [^\n]+\n"
                                               "panic: fatal signal SIGFPE\nat: \\(unknown\\)\ngame log: "));
  EXPECT_THAT(report, HasSubstr("\n\nbacktrace:\n"));
  const std::string log = read_file(only_file(dir.path(), "emberlane-"));
  EXPECT_THAT(log, ::testing::ContainsRegex("FATAL: panic on thread '[^']+': fatal signal SIGFPE at \\(unknown\\)\n"));
  EXPECT_THAT(log, HasSubstr("FATAL: crash report: "));
}

}  // namespace
}  // namespace emberlane::crash
