#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rw/core/fatal.hpp"

namespace rw_core {
namespace {

void report_and_exit(std::string_view message, const SourceLocation& where) {
  std::fprintf(stderr, "handled: %.*s at %s:%u\n", static_cast<int>(message.size()), message.data(),
               where.file_name(), static_cast<unsigned>(where.line()));
  std::_Exit(5);
}

void always_again(std::string_view message, const SourceLocation&) {
  std::fprintf(stderr, "again: %.*s\n", static_cast<int>(message.size()), message.data());
  fatal("deeper");
}

constexpr int kBoomLine = __LINE__ + 1;
[[noreturn]] void boom() { fatal("boom"); }

TEST(FatalDeathTest, TheHandlerGetsTheMessageAndThePlaceOfTheCall) {
  EXPECT_EXIT(
      {
        set_fatal_handler(&report_and_exit);
        boom();
      },
      ::testing::ExitedWithCode(5), "handled: boom at [^\n]*fatal_test\\.cpp:" + std::to_string(kBoomLine) + "\n");
}

TEST(FatalDeathTest, WithoutAHandlerTheStandardReportNamesThePlace) {
  EXPECT_EXIT(fatal("plain"), ::testing::KilledBySignal(SIGABRT),
              "internal error: plain at [^\n]*fatal_test\\.cpp:[0-9]+:[0-9]+\n");
}

TEST(FatalDeathTest, FatalErrorsInsideTheHandlerStopAfterAFewLevels) {
  EXPECT_EXIT(
      {
        set_fatal_handler(&always_again);
        fatal("first");
      },
      ::testing::KilledBySignal(SIGABRT), "again: first\nagain: deeper\nagain: deeper\ninternal error: deeper at ");
}

}  // namespace
}  // namespace rw_core
