// Runs every program under tests/lua55/diff/ through our runner and through
// the system's reference interpreter (lua5.4) and compares what they print.
// Skips when lua5.4 is not installed.
#include <gtest/gtest.h>

#include "support/reference_run.hpp"

namespace {

TEST(Diff55, ProgramsPrintWhatTheReferencePrints) {
  if (!rw_lua::test_support::have_program("lua5.4")) GTEST_SKIP() << "lua5.4 is not installed";
  const auto dir = std::filesystem::path(RW_TEST_SOURCE_DIR) / "lua55" / "diff";
  rw_lua::test_support::compare_with_reference("lua5.4", dir);
}

}  // namespace
