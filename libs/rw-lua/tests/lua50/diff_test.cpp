// Runs every program under tests/lua50/diff/ (5.0 chunks that keep to what
// the 5.0 and 5.1 dialects share) through our runner and through the system's
// lua5.1, and compares what they print. The reference runs in UTC, as our
// clock functions do. Skips when lua5.1 is not installed.
#include <gtest/gtest.h>

#include "support/reference_run.hpp"

namespace {

TEST(Diff50, ProgramsPrintWhatTheReferencePrints) {
  if (!rw_lua::test_support::have_program("lua5.1")) GTEST_SKIP() << "lua5.1 is not installed";
  const auto dir = std::filesystem::path(RW_TEST_SOURCE_DIR) / "lua50" / "diff";
  rw_lua::test_support::compare_with_reference("lua5.1", dir, "TZ=UTC");
}

}  // namespace
