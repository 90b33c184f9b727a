// The scripted event loop that the programs above this layer test with.
#include "rw/platform/fake.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace rw_platform;
using testing::ElementsAre;

// Writes every handler call as one line.
class Tape final : public Handler {
 public:
  std::vector<std::string> lines;
  std::function<void(ActiveLoop&)> on_resumed;
  std::function<void(ActiveLoop&, WindowId, const WindowEvent&)> on_window;
  std::function<void(ActiveLoop&)> on_turn;

  void resumed(ActiveLoop& loop) override {
    lines.push_back("resumed");
    if (on_resumed) on_resumed(loop);
  }
  void window_event(ActiveLoop& loop, WindowId id, const WindowEvent& e) override {
    lines.push_back(std::to_string(id) + " " + describe(e));
    if (on_window) on_window(loop, id, e);
  }
  void device_event(ActiveLoop&, const DeviceEvent& e) override { lines.push_back(describe(e)); }
  void about_to_wait(ActiveLoop& loop) override {
    lines.push_back("about_to_wait");
    if (on_turn) on_turn(loop);
  }
};

KeyEvent unidentified_physical_key() {
  KeyEvent k;
  k.code = "Unidentified";
  k.key = Key::named("ArrowLeft");
  k.pressed = true;
  return k;
}

TEST(FakeEventLoop, ReplaysTheScriptInTurnsWithCoalescedRedraws) {
  FakeSettings s;
  s.script = {
      FakeWindowInput{1, Focused{true}},
      FakeWindowInput{1, unidentified_physical_key()},
      FakeWindowInput{1, Wheel{Wheel::Unit::Pixels, 0, 80}},
      DeviceEvent{MouseMotion{3, -4}},
      FakeTurnEnd{},
      FakeWindowInput{2, CloseRequested{}},  // no such window: dropped
      FakeWindowInput{1, CursorMoved{10.5, 20}},
  };
  auto loop = FakeEventLoop::create(s).value();
  auto record = loop->record();
  Tape tape;
  tape.on_resumed = [](ActiveLoop& l) {
    WindowAttributes a;
    a.title = "fake";
    auto w = l.create_window(a).value();
    for (int i = 0; i < 3; ++i) w->request_redraw();
  };
  ASSERT_TRUE(loop->run(tape));
  EXPECT_THAT(tape.lines,
              ElementsAre("resumed", "1 Focused(true)",
                          "1 Keyboard { code: Unidentified, key: Named(ArrowLeft), text: \"\", pressed }",
                          "1 Wheel Pixels(0, 80)", "MouseMotion(3, -4)", "1 RedrawRequested", "about_to_wait",
                          "1 CursorMoved(10.5, 20)", "about_to_wait"));
  EXPECT_THAT(record->calls_of(0), ElementsAre("create_window fake default", "dropped event for window 2"));
}

TEST(FakeEventLoop, RecordsWindowCallsAndKeepsTheirState) {
  FakeSettings s;
  s.scale_factor = 2.0;
  s.native = WaylandWindow{reinterpret_cast<void*>(0x10), reinterpret_cast<void*>(0x20)};
  auto loop = FakeEventLoop::create(s).value();
  auto record = loop->record();
  Tape tape;
  tape.on_resumed = [](ActiveLoop& l) {
    WindowAttributes a;
    a.title = "Emberlane";
    a.inner_size = LogicalSize{640, 480};
    a.active = false;
    auto w = l.create_window(a).value();
    EXPECT_EQ(w->inner_size(), (PhysicalSize{1280, 960}));
    EXPECT_EQ(w->scale_factor(), 2.0);
    EXPECT_TRUE(std::holds_alternative<WaylandWindow>(w->native_window().value()));
    w->set_title("Emberlane 2");
    w->request_inner_size({1024, 768});
    w->set_outer_position({10, 20});
    w->set_fullscreen_borderless(true);
    w->set_maximized(false);
    w->focus();
    std::vector<std::uint8_t> rgba(16 * 16 * 4, 0xff);
    auto cursor = w->create_cursor(rgba, 16, 16, 1, 2).value();
    EXPECT_FALSE(w->create_cursor({}, 0, 0, 0, 0));
    w->set_cursor(cursor);
    w->set_cursor_visible(false);
    EXPECT_TRUE(w->set_cursor_grab(CursorGrab::Locked));
    EXPECT_TRUE(w->set_cursor_position({640, 480}));
    w->set_default_cursor();
    EXPECT_TRUE(l.set_clipboard_text("code 42"));
    EXPECT_EQ(l.clipboard_text().value(), "code 42");
    l.set_poll(true);
    l.exit();
  };
  ASSERT_TRUE(loop->run(tape));
  EXPECT_THAT(record->calls_of(1),
              ElementsAre("set_title Emberlane 2", "request_inner_size 1024x768", "set_outer_position 10,20",
                          "set_fullscreen_borderless on", "set_maximized off", "focus", "create_cursor 16x16 hot 1,2",
                          "create_cursor refused", "set_cursor 16x16 hot 1,2", "set_cursor_visible off",
                          "set_cursor_grab Locked", "set_cursor_position 640,480", "set_default_cursor"));
  EXPECT_THAT(record->calls_of(0), ElementsAre("create_window Emberlane 640x480 logical inactive",
                                               "set_clipboard_text code 42", "set_poll on", "exit"));
  auto w = record->window(1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title(), "Emberlane 2");
  EXPECT_EQ(w->inner_size(), (PhysicalSize{1024, 768}));
  EXPECT_EQ(w->outer_position(), (PhysicalPosition{10, 20}));
  EXPECT_TRUE(w->fullscreen());
  EXPECT_FALSE(w->cursor_visible());
  EXPECT_EQ(w->cursor_grab(), CursorGrab::Locked);
  EXPECT_FALSE(w->cursor().has_value());
  EXPECT_EQ(w->pointer(), (PhysicalPosition{640, 480}));
  EXPECT_FALSE(w->attributes().active);
}

TEST(FakeEventLoop, CreationFailuresReachTheCaller) {
  FakeSettings no_loop;
  no_loop.loop_failure = "no display";
  auto loop = FakeEventLoop::create(no_loop);
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().display(), "rw error [io]: no display");

  FakeSettings no_window;
  no_window.window_failure = "the window system refused";
  auto made = FakeEventLoop::create(no_window).value();
  Tape tape;
  std::optional<rw_core::Error> error;
  tape.on_resumed = [&](ActiveLoop& l) {
    auto w = l.create_window(WindowAttributes{});
    ASSERT_FALSE(w);
    error = w.error();
    l.exit();
  };
  ASSERT_TRUE(made->run(tape));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->display(), "rw error [io]: the window system refused");
  EXPECT_EQ(made->record()->window_count(), 0u);
}

TEST(FakeEventLoop, HiddenWindowsGetNoRedrawAndIdleTurnsAreBounded) {
  FakeSettings s;
  s.idle_turn_limit = 5;
  auto loop = FakeEventLoop::create(s).value();
  Tape tape;
  std::shared_ptr<Window> hidden;
  tape.on_resumed = [&](ActiveLoop& l) {
    WindowAttributes a;
    a.visible = false;
    hidden = l.create_window(a).value();
    l.set_poll(true);  // polling turns on although the script is empty
  };
  tape.on_turn = [&](ActiveLoop&) { hidden->request_redraw(); };
  ASSERT_TRUE(loop->run(tape));
  EXPECT_THAT(tape.lines, ElementsAre("resumed", "about_to_wait", "about_to_wait", "about_to_wait", "about_to_wait",
                                      "about_to_wait"));
}

TEST(FakeEventLoop, ExitStopsTheBatchAtOnce) {
  FakeSettings s;
  s.script = {FakeWindowInput{1, CloseRequested{}}, FakeWindowInput{1, Focused{false}}};
  auto loop = FakeEventLoop::create(s).value();
  Tape tape;
  tape.on_resumed = [](ActiveLoop& l) { l.create_window(WindowAttributes{}).value()->request_redraw(); };
  tape.on_window = [](ActiveLoop& l, WindowId, const WindowEvent& e) {
    if (std::holds_alternative<CloseRequested>(e)) l.exit();
  };
  ASSERT_TRUE(loop->run(tape));
  EXPECT_THAT(tape.lines, ElementsAre("resumed", "1 CloseRequested"));
}

}  // namespace
