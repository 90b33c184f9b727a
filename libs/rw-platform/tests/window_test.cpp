// Real windows on the X display: sizes, titles, full screen, native handles,
// redraw delivery, cursors and the pointer lock.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "display.hpp"
#include "rw/platform/event_loop.hpp"

namespace {

using namespace rw_platform;
using rw_platform_test::Probe;
using rw_platform_test::x_tool;

WindowAttributes attributes(std::string title, double w, double h) {
  WindowAttributes a;
  a.title = std::move(title);
  a.inner_size = LogicalSize{w, h};
  return a;
}

// The value of one NAME=value line of a tool's --shell output.
long shell_value(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + "=", 0) == 0) return std::stol(line.substr(name.size() + 1));
  }
  ADD_FAILURE() << name << " missing from " << text;
  return -1;
}

TEST(SdlWindow, OpensAtTheAskedSizeRetitlesGoesFullScreenAndBack) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  std::shared_ptr<Window> window;
  std::optional<NativeWindow> native;
  std::vector<PhysicalSize> sizes;
  std::string title_before, title_after, id;
  std::string geometry_full, geometry_back;
  int stage = 0;
  Probe probe;
  probe.on_resumed = [&](ActiveLoop& l) {
    auto made = l.create_window(attributes("first title", 640, 480));
    ASSERT_TRUE(made) << made.error().display();
    window = *made;
  };
  probe.on_window = [&](ActiveLoop&, WindowId, const WindowEvent& e) {
    if (auto* r = std::get_if<Resized>(&e)) sizes.push_back(r->size);
  };
  probe.on_turn = [&](ActiveLoop& l) {
    switch (stage) {
      case 0: {
        EXPECT_EQ(window->inner_size(), (PhysicalSize{640, 480}));
        EXPECT_EQ(window->scale_factor(), 1.0);
        EXPECT_TRUE(window->is_visible());
        auto n = window->native_window();
        ASSERT_TRUE(n) << n.error().display();
        native = *n;
        const auto* x11 = std::get_if<X11Window>(&*native);
        ASSERT_NE(x11, nullptr);
        EXPECT_NE(x11->display, nullptr);
        EXPECT_NE(x11->window, 0u);
        id = std::to_string(x11->window);
        title_before = x_tool({"xdotool", "getwindowname", id});
        window->set_title("second title");
        SDL_PumpEvents();
        title_after = x_tool({"xdotool", "getwindowname", id});
        window->set_fullscreen_borderless(true);
        stage = 1;
        break;
      }
      case 1:
        if (window->inner_size() == PhysicalSize{1920, 1080}) {
          geometry_full = x_tool({"xdotool", "getwindowgeometry", "--shell", id});
          window->set_fullscreen_borderless(false);
          stage = 2;
        }
        break;
      case 2:
        if (window->inner_size() == PhysicalSize{640, 480}) {
          geometry_back = x_tool({"xdotool", "getwindowgeometry", "--shell", id});
          l.exit();
        }
        break;
    }
  };
  ASSERT_TRUE(loop->run(probe));
  EXPECT_FALSE(probe.timed_out) << "stage " << stage << ", size " << window->inner_size().width << "x"
                                << window->inner_size().height;
  EXPECT_EQ(title_before, "first title\n");
  EXPECT_EQ(title_after, "second title\n");
  EXPECT_THAT(sizes, testing::Contains(PhysicalSize{1920, 1080}));
  EXPECT_EQ(sizes.back(), (PhysicalSize{640, 480}));
  // The X server agrees: the window really covered the screen, and came back.
  EXPECT_EQ(shell_value(geometry_full, "WIDTH"), 1920);
  EXPECT_EQ(shell_value(geometry_full, "HEIGHT"), 1080);
  EXPECT_EQ(shell_value(geometry_full, "X"), 0);
  EXPECT_EQ(shell_value(geometry_full, "Y"), 0);
  EXPECT_EQ(shell_value(geometry_back, "WIDTH"), 640);
  EXPECT_EQ(shell_value(geometry_back, "HEIGHT"), 480);
}

TEST(SdlWindow, TenRedrawRequestsInOneTurnGiveOneRedraw) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  std::shared_ptr<Window> window;
  int this_turn = 0;           // redraws delivered in the current turn
  std::vector<int> per_turn;   // redraws of each turn since the ten requests
  bool asked = false;
  Probe probe;
  probe.on_resumed = [&](ActiveLoop& l) { window = l.create_window(attributes("redraws", 320, 200)).value(); };
  probe.on_window = [&](ActiveLoop&, WindowId id, const WindowEvent& e) {
    if (!std::holds_alternative<RedrawRequested>(e)) return;
    EXPECT_EQ(id, window->id());
    ++this_turn;
  };
  probe.on_turn = [&](ActiveLoop& l) {
    if (asked) per_turn.push_back(this_turn);
    if (!asked && this_turn > 0) {
      // The first redraw (the window was exposed) has come: ask ten times.
      for (int i = 0; i < 10; ++i) window->request_redraw();
      asked = true;
    }
    this_turn = 0;
    if (per_turn.size() == 3) l.exit();
  };
  ASSERT_TRUE(loop->run(probe));
  EXPECT_FALSE(probe.timed_out);
  ASSERT_EQ(per_turn.size(), 3u);
  EXPECT_EQ(per_turn[0], 1);  // once, in the very next turn
  EXPECT_EQ(per_turn[1], 0);
}

TEST(SdlWindow, RedrawsAskedDuringTheRedrawComeNextTurnWithoutWaitingForEvents) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  std::shared_ptr<Window> window;
  int redraws = 0, turns = 0;
  Probe probe;
  probe.poll = false;  // the loop waits for events unless a redraw is due
  probe.limit = std::chrono::seconds(10);
  probe.on_resumed = [&](ActiveLoop& l) { window = l.create_window(attributes("chain", 320, 200)).value(); };
  probe.on_window = [&](ActiveLoop& l, WindowId, const WindowEvent& e) {
    if (!std::holds_alternative<RedrawRequested>(e)) return;
    if (++redraws == 20) return l.exit();
    window->request_redraw();
  };
  probe.on_turn = [&](ActiveLoop&) { ++turns; };
  ASSERT_TRUE(loop->run(probe));
  EXPECT_FALSE(probe.timed_out);
  EXPECT_EQ(redraws, 20);
  EXPECT_GE(turns, 19);  // one redraw a turn
}

TEST(SdlWindow, AHiddenWindowGetsNoRedrawWhilePollingKeepsTheTurnsComing) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  std::shared_ptr<Window> window;
  int turns = 0, redraws = 0;
  Probe probe;
  probe.on_resumed = [&](ActiveLoop& l) {
    auto a = attributes("hidden", 320, 200);
    a.visible = false;
    window = l.create_window(a).value();
    window->request_redraw();
  };
  probe.on_window = [&](ActiveLoop&, WindowId, const WindowEvent& e) {
    if (std::holds_alternative<RedrawRequested>(e)) ++redraws;
  };
  probe.on_turn = [&](ActiveLoop& l) {
    window->request_redraw();
    if (++turns == 30) l.exit();
  };
  ASSERT_TRUE(loop->run(probe));
  EXPECT_FALSE(window->is_visible());
  EXPECT_EQ(turns, 30);
  EXPECT_EQ(redraws, 0);
}

TEST(SdlWindow, CustomCursorsAreShownAndBadPicturesRefusedWithAReason) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  Probe probe;
  probe.on_resumed = [&](ActiveLoop& l) {
    auto window = l.create_window(attributes("cursor", 320, 200)).value();
    std::vector<std::uint8_t> rgba(32 * 32 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = static_cast<std::uint8_t>(i);  // a red ramp, opaque
      rgba[i + 3] = 255;
    }
    auto cursor = window->create_cursor(rgba, 32, 32, 4, 5);
    ASSERT_TRUE(cursor) << cursor.error().display();
    EXPECT_EQ(cursor->width(), 32u);
    EXPECT_EQ(cursor->hot_y(), 5u);
    window->set_cursor(*cursor);
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
    window->set_default_cursor();
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());

    struct Bad {
      std::uint32_t w, h, hx, hy;
      std::size_t bytes;
      const char* reason;
    };
    const Bad bad[] = {
        {0, 0, 0, 0, 0, "is empty"},
        {32, 32, 32, 0, 32 * 32 * 4, "lies outside"},
        {32, 32, 0, 0, 100, "needs 4096 bytes"},
        {5000, 1, 0, 0, 20000, "larger than"},
    };
    for (const Bad& b : bad) {
      std::vector<std::uint8_t> pixels(b.bytes);
      auto refused = window->create_cursor(pixels, b.w, b.h, b.hx, b.hy);
      ASSERT_FALSE(refused) << b.reason;
      EXPECT_THAT(refused.error().display(), testing::HasSubstr(b.reason));
    }
    l.exit();
  };
  ASSERT_TRUE(loop->run(probe));
}

TEST(SdlWindow, CursorPositionMovesTheRealPointer) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  std::shared_ptr<Window> window;
  std::string id;
  std::vector<CursorMoved> moves;
  bool moved = false;
  Probe probe;
  probe.on_resumed = [&](ActiveLoop& l) {
    window = l.create_window(attributes("pointer", 400, 300)).value();
    id = std::to_string(std::get<X11Window>(window->native_window().value()).window);
  };
  probe.on_window = [&](ActiveLoop&, WindowId, const WindowEvent& e) {
    if (auto* m = std::get_if<CursorMoved>(&e)) moves.push_back(*m);
  };
  probe.on_turn = [&](ActiveLoop& l) {
    if (!moved) {
      ASSERT_TRUE(window->set_cursor_position({123, 45}));
      moved = true;
    } else if (!moves.empty() && moves.back() == CursorMoved{123, 45}) {
      l.exit();
    }
  };
  ASSERT_TRUE(loop->run(probe));
  EXPECT_FALSE(probe.timed_out);
  const std::string pointer = x_tool({"xdotool", "getmouselocation", "--shell"});
  const std::string place = x_tool({"xdotool", "getwindowgeometry", "--shell", id});
  EXPECT_EQ(shell_value(pointer, "X") - shell_value(place, "X"), 123);
  EXPECT_EQ(shell_value(pointer, "Y") - shell_value(place, "Y"), 45);
}

TEST(SdlWindow, WindowSystemClipboardTextRoundTrips) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  Probe probe;
  probe.on_resumed = [&](ActiveLoop& l) {
    auto window = l.create_window(attributes("clipboard", 100, 100)).value();
    ASSERT_TRUE(l.set_clipboard_text("Grüße, 2 × 3"));
    EXPECT_EQ(l.clipboard_text().value(), "Grüße, 2 × 3");
    l.exit();
  };
  ASSERT_TRUE(loop->run(probe));
}

}  // namespace
