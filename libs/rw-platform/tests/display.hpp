// Helpers of the tests that open real windows on the X display: making the
// event loop (a missing display skips the test, or fails it when
// EMBERLANE_DISPLAY_REQUIRED is "1"), a handler made of callbacks that gives
// up after a time limit, and running the X tools that drive and inspect the
// server.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "rw/platform/event_loop.hpp"
#include "util/child_process.hpp"

namespace rw_platform_test {

using namespace rw_platform;

inline bool display_required() {
  const char* v = std::getenv("EMBERLANE_DISPLAY_REQUIRED");
  return v != nullptr && std::string_view(v) == "1";
}

// Declares `loop`, the window system's event loop, or leaves the test.
#define RW_OPEN_LOOP_OR_SKIP(loop)                                                           \
  auto loop##_made = ::rw_platform::EventLoop::create();                                     \
  if (!loop##_made) {                                                                        \
    if (::rw_platform_test::display_required()) {                                            \
      FAIL() << "no display: " << loop##_made.error().display();                             \
    }                                                                                        \
    GTEST_SKIP() << "no display: " << loop##_made.error().display();                         \
  }                                                                                          \
  std::unique_ptr<::rw_platform::EventLoop> loop = std::move(loop##_made).value()

// A handler of callbacks. It polls, so that its turns go on while the test
// waits for the X server, and it exits with `timed_out` set when the time
// limit passes. A probe that waits for events instead has a watchdog wake
// the loop at the limit.
class Probe final : public Handler {
 public:
  ~Probe() override {
    if (watchdog_.joinable()) {
      stop_ = true;
      watchdog_.join();
    }
  }

  std::function<void(ActiveLoop&)> on_resumed;
  std::function<void(ActiveLoop&, WindowId, const WindowEvent&)> on_window;
  std::function<void(ActiveLoop&, const DeviceEvent&)> on_device;
  std::function<void(ActiveLoop&)> on_turn;  // about_to_wait
  std::chrono::seconds limit{20};
  bool poll = true;
  bool timed_out = false;

  void resumed(ActiveLoop& loop) override {
    deadline_ = std::chrono::steady_clock::now() + limit;
    loop.set_poll(poll);
    if (!poll && !watchdog_.joinable()) {
      watchdog_ = std::thread([this] {
        while (!stop_ && std::chrono::steady_clock::now() <= deadline_) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
      });
    }
    if (on_resumed) on_resumed(loop);
  }
  void window_event(ActiveLoop& loop, WindowId id, const WindowEvent& e) override {
    if (on_window) on_window(loop, id, e);
  }
  void device_event(ActiveLoop& loop, const DeviceEvent& e) override {
    if (on_device) on_device(loop, e);
  }
  void about_to_wait(ActiveLoop& loop) override {
    if (std::chrono::steady_clock::now() > deadline_) {
      timed_out = true;
      loop.exit();
      return;
    }
    if (on_turn) on_turn(loop);
    if (poll) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> stop_{false};
  std::thread watchdog_;
};

// Runs an X tool (xdotool) and returns what it printed; fails the test when
// it does not exit with status 0.
inline std::string x_tool(std::vector<std::string> argv) {
  rw_platform::detail::ChildSpec spec;
  spec.argv = std::move(argv);
  spec.capture_output = true;
  spec.output_limit = 1 << 20;
  auto run = rw_platform::detail::run_child(spec);
  EXPECT_TRUE(run.succeeded()) << spec.argv[0] << " " << (spec.argv.size() > 1 ? spec.argv[1] : "") << ": "
                               << run.error << " status " << run.exit_code;
  return run.output;
}

}  // namespace rw_platform_test
