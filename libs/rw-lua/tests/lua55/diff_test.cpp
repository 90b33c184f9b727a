// Runs every program under tests/diff55/ through our runner and through the
// system's reference interpreter (lua5.4) and compares what they print.
// Skips when lua5.4 is not installed.
#include <gtest/gtest.h>

#include "support/reference_run.hpp"

namespace {

TEST(Diff55, ProgramsPrintWhatTheReferencePrints) {
  if (!rw_lua::test_support::have_program("lua5.4")) GTEST_SKIP() << "lua5.4 is not installed";
  rw_lua::test_support::compare_with_reference("lua5.4", std::filesystem::path(RW_TEST_SOURCE_DIR) / "diff55", 150);
}

}  // namespace
