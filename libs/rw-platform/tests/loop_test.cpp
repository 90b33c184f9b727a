// The rules of making the window system's event loop, and what a windowed
// test does without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "display.hpp"
#include "rw/platform/event_loop.hpp"
#include "util/child_process.hpp"

namespace {

using namespace rw_platform;

TEST(SdlLoop, OnlyOneLoopAtATime) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  auto second = EventLoop::create();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().display(), "rw error [unsupported]: an event loop already exists in this process");
  loop.reset();
  EXPECT_TRUE(EventLoop::create());
}

TEST(SdlLoop, OnlyOnTheMainThread) {
  std::optional<rw_core::Result<std::unique_ptr<EventLoop>>> made;
  std::thread([&] { made.emplace(EventLoop::create()); }).join();
  ASSERT_FALSE(*made);
  EXPECT_EQ(made->error().display(), "rw error [unsupported]: the event loop must be made on the main thread");
}

// Runs one windowed test of this program again without a display.
rw_platform::detail::ChildRun without_display(bool required) {
  rw_platform::detail::ChildSpec spec;
  const std::string filter = "--gtest_filter=SdlLoop.OnlyOneLoopAtATime";
  spec.argv = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
               std::string("EMBERLANE_DISPLAY_REQUIRED=") + (required ? "1" : "0"),
               std::filesystem::read_symlink("/proc/self/exe").string(), filter};
  spec.capture_output = true;
  spec.output_limit = 1 << 20;
  spec.timeout = std::chrono::seconds(60);
  return rw_platform::detail::run_child(spec);
}

TEST(SdlLoop, AWindowedTestWithoutADisplayFailsWhenADisplayIsRequired) {
  const auto required = without_display(true);
  EXPECT_EQ(required.outcome, rw_platform::detail::ChildRun::Outcome::Exited);
  EXPECT_NE(required.exit_code, 0);
  EXPECT_NE(required.output.find("[  FAILED  ] SdlLoop.OnlyOneLoopAtATime"), std::string::npos) << required.output;
  EXPECT_NE(required.output.find("no display: rw error [io]: the window system did not start: "), std::string::npos)
      << required.output;

  const auto optional = without_display(false);
  EXPECT_EQ(optional.exit_code, 0) << optional.output;
  EXPECT_NE(optional.output.find("[  SKIPPED ] SdlLoop.OnlyOneLoopAtATime"), std::string::npos) << optional.output;
}

}  // namespace
