// Input into a real window: key strokes, pointer moves, clicks and wheel
// steps made by the X server's test extension (xdotool), and events pushed
// into SDL's queue as the window system would queue them.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "display.hpp"
#include "rw/platform/event_loop.hpp"

namespace {

using namespace rw_platform;
using rw_platform_test::Probe;
using rw_platform_test::x_tool;

KeyEvent key(std::string code, Key k, std::string text, bool pressed, bool repeat = false) {
  KeyEvent e;
  e.code = std::move(code);
  e.key = std::move(k);
  e.text = std::move(text);
  e.pressed = pressed;
  e.repeat = repeat;
  return e;
}

// Opens an active window and, once it has the keyboard focus, plays the
// steps one after the other: each runs once, then the loop turns until its
// `done` test holds for the events seen so far.
struct Step {
  std::function<void(Window&, const std::string& x_id)> act;
  std::function<bool()> done;
};

class InputRun {
 public:
  std::vector<WindowEvent> events;
  std::vector<DeviceEvent> device;
  std::shared_ptr<Window> window;
  bool timed_out = false;
  std::size_t step_reached = 0;

  void play(EventLoop& loop, std::vector<Step> steps) {
    Probe probe;
    bool focused = false, acted = false;
    std::string x_id;
    probe.on_resumed = [&](ActiveLoop& l) {
      WindowAttributes a;
      a.title = "input";
      a.inner_size = LogicalSize{640, 480};
      window = l.create_window(a).value();
      x_id = std::to_string(std::get<X11Window>(window->native_window().value()).window);
    };
    probe.on_window = [&](ActiveLoop&, WindowId, const WindowEvent& e) {
      if (auto* f = std::get_if<Focused>(&e); f && f->focused) focused = true;
      events.push_back(e);
    };
    probe.on_device = [&](ActiveLoop&, const DeviceEvent& e) { device.push_back(e); };
    probe.on_turn = [&](ActiveLoop& l) {
      if (!focused) return;
      if (step_reached == steps.size()) return l.exit();
      Step& step = steps[step_reached];
      if (!acted) {
        step.act(*window, x_id);
        acted = true;
      } else if (step.done()) {
        ++step_reached;
        acted = false;
      }
    };
    ASSERT_TRUE(loop.run(probe));
    timed_out = probe.timed_out;
  }

  std::vector<KeyEvent> keys() const {
    std::vector<KeyEvent> out;
    for (const auto& e : events) {
      if (auto* k = std::get_if<KeyEvent>(&e)) out.push_back(*k);
    }
    return out;
  }
  template <class T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const auto& e : events) {
      if (auto* v = std::get_if<T>(&e)) out.push_back(*v);
    }
    return out;
  }
  bool released(const std::string& code, int times = 1) const {
    int n = 0;
    for (const auto& k : keys()) n += (k.code == code && !k.pressed) ? 1 : 0;
    return n >= times;
  }
};

Step xdotool(std::vector<std::string> args, std::function<bool()> done) {
  args.insert(args.begin(), "xdotool");
  return {[args](Window&, const std::string&) { x_tool(args); }, std::move(done)};
}

TEST(SdlInput, RealKeyStrokesGiveCodesKeysAndTheirText) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  InputRun run;
  run.play(*loop, {
                      xdotool({"key", "a"}, [&] { return run.released("KeyA"); }),
                      xdotool({"key", "shift+1"}, [&] { return run.released("ShiftLeft"); }),
                      xdotool({"key", "KP_Enter"}, [&] { return run.released("NumpadEnter"); }),
                      // Twice, leaving the lock as it was for the tests after this one.
                      xdotool({"key", "Caps_Lock", "Caps_Lock"}, [&] { return run.released("CapsLock", 2); }),
                  });
  ASSERT_FALSE(run.timed_out) << "stuck at step " << run.step_reached;
  const auto keys = run.keys();
  using testing::Contains;
  EXPECT_THAT(keys, Contains(key("KeyA", Key::character("a"), "a", true)));
  EXPECT_THAT(keys, Contains(key("KeyA", Key::character("a"), "", false)));
  EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](const KeyEvent& k) { return k.code == "KeyA"; }), 2)
      << "one event a press, the text merged into it";
  EXPECT_THAT(keys, Contains(key("ShiftLeft", Key::named("Shift"), "", true)));
  EXPECT_THAT(keys, Contains(key("Digit1", Key::character("!"), "!", true)));
  EXPECT_THAT(keys, Contains(key("Digit1", Key::character("!"), "", false)));
  EXPECT_THAT(keys, Contains(key("NumpadEnter", Key::named("Enter"), "", true)));
  EXPECT_THAT(keys, Contains(key("CapsLock", Key::named("CapsLock"), "", true)));
  // No text travels on its own.
  for (const auto& k : keys) EXPECT_NE(k.code, "Unidentified") << testing::PrintToString(k);
}

TEST(SdlInput, RealPointerMovesClicksAndWheelSteps) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  InputRun run;
  auto moved_to = [&](double x, double y) {
    auto moves = run.all<CursorMoved>();
    return !moves.empty() && moves.back() == CursorMoved{x, y};
  };
  auto buttons = [&](std::size_t n) { return run.all<MouseButton>().size() >= n; };
  run.play(*loop, {
                      {[](Window&, const std::string& id) { x_tool({"xdotool", "mousemove", "--window", id, "50", "60"}); },
                       [&] { return moved_to(50, 60); }},
                      xdotool({"click", "4"}, [&] { return !run.all<Wheel>().empty(); }),
                      xdotool({"click", "5"}, [&] { return run.all<Wheel>().size() >= 2; }),
                      xdotool({"click", "1"}, [&] { return buttons(2); }),
                      xdotool({"click", "3"}, [&] { return buttons(4); }),
                      xdotool({"click", "2"}, [&] { return buttons(6); }),
                      xdotool({"click", "8"}, [&] { return buttons(8); }),
                      xdotool({"click", "9"}, [&] { return buttons(10); }),
                      xdotool({"mousemove", "1910", "1070"}, [&] { return !run.all<CursorLeft>().empty(); }),
                  });
  ASSERT_FALSE(run.timed_out) << "stuck at step " << run.step_reached;
  const auto wheels = run.all<Wheel>();
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(wheels[0], (Wheel{Wheel::Unit::Lines, 0, 1}));
  EXPECT_EQ(wheels[1], (Wheel{Wheel::Unit::Lines, 0, -1}));
  using K = Button::Kind;
  const std::vector<MouseButton> want = {
      {{K::Left, 1}, true},    {{K::Left, 1}, false},    {{K::Right, 3}, true},   {{K::Right, 3}, false},
      {{K::Middle, 2}, true},  {{K::Middle, 2}, false},  {{K::Back, 4}, true},    {{K::Back, 4}, false},
      {{K::Forward, 5}, true}, {{K::Forward, 5}, false},
  };
  EXPECT_EQ(run.all<MouseButton>(), want);
}

TEST(SdlInput, LockedPointerMovesArriveAsRawMotionUntilReleased) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  InputRun run;
  std::size_t moves_when_locked = 0, moves_when_released = 0;
  auto motion_sum = [&] {
    double dx = 0, dy = 0;
    for (const auto& d : run.device) {
      dx += std::get<MouseMotion>(d).dx;
      dy += std::get<MouseMotion>(d).dy;
    }
    return std::pair{dx, dy};
  };
  run.play(
      *loop,
      {
          {[](Window&, const std::string& id) { x_tool({"xdotool", "mousemove", "--window", id, "100", "100"}); },
           [&] {
             auto m = run.all<CursorMoved>();
             return !m.empty() && m.back() == CursorMoved{100, 100};
           }},
          {[&](Window& w, const std::string&) {
             ASSERT_TRUE(w.set_cursor_grab(CursorGrab::Locked));
             moves_when_locked = run.all<CursorMoved>().size();
             x_tool({"xdotool", "mousemove_relative", "--", "10", "5"});
             x_tool({"xdotool", "mousemove_relative", "--", "-3", "7"});
           },
           [&] { return motion_sum() == std::pair{7.0, 12.0}; }},
          {[&](Window& w, const std::string& id) {
             moves_when_released = run.all<CursorMoved>().size();
             ASSERT_TRUE(w.set_cursor_grab(CursorGrab::None));
             x_tool({"xdotool", "mousemove", "--window", id, "30", "40"});
           },
           [&] {
             auto m = run.all<CursorMoved>();
             return !m.empty() && m.back() == CursorMoved{30, 40};
           }},
      });
  ASSERT_FALSE(run.timed_out) << "stuck at step " << run.step_reached << "; raw motion so far ("
                              << motion_sum().first << ", " << motion_sum().second << ")";
  // While locked the pointer's moves came only as raw motion.
  EXPECT_EQ(moves_when_released, moves_when_locked);
}

// Pushes events into SDL's queue for the window, then lets one turn run.
std::vector<WindowEvent> pushed(EventLoop& loop, const std::function<void(Uint32 window)>& push) {
  std::vector<WindowEvent> events;
  std::shared_ptr<Window> window;
  bool pushed_yet = false;
  Probe probe;
  probe.on_resumed = [&](ActiveLoop& l) {
    WindowAttributes a;
    a.title = "pushed";
    a.active = false;
    window = l.create_window(a).value();
  };
  probe.on_window = [&](ActiveLoop&, WindowId, const WindowEvent& e) {
    // Only the kinds pushed: the window system's own events may still come.
    const bool input = std::holds_alternative<KeyEvent>(e) || std::holds_alternative<Wheel>(e) ||
                       std::holds_alternative<MouseButton>(e);
    if (pushed_yet && input) events.push_back(e);
  };
  probe.on_turn = [&](ActiveLoop& l) {
    if (pushed_yet) return l.exit();
    // Whatever the window system queued so far is not part of the test.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push(window->id());
    pushed_yet = true;
  };
  EXPECT_TRUE(loop.run(probe));
  return events;
}

void push_key(Uint32 window, Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, bool repeat) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = window;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void push_text(Uint32 window, const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(SdlInput, QueuedKeyDownsTakeTheTextBehindThem) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  const auto events = pushed(*loop, [](Uint32 w) {
    // A held key repeating with its text; then a key the window system has
    // no code for; then text that no key carried (an input method's).
    push_key(w, SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, true);
    push_text(w, "a");
    push_key(w, SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, false);
    push_text(w, "é");
    push_key(w, SDL_KEYUP, SDL_SCANCODE_A, SDLK_a, false);
    push_text(w, "日本");
  });
  const std::vector<WindowEvent> want = {
      key("KeyA", Key::character("a"), "a", true, true),
      key("Unidentified", Key::unidentified(), "é", true),
      key("KeyA", Key::character("a"), "", false),
      key("Unidentified", Key::unidentified(), "日本", true),
  };
  EXPECT_EQ(events, want);
}

TEST(SdlInput, QueuedWheelAndButtonEvents) {
  RW_OPEN_LOOP_OR_SKIP(loop);
  const auto events = pushed(*loop, [](Uint32 w) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = w;
    e.wheel.y = 2;
    e.wheel.preciseY = 2.5f;
    e.wheel.preciseX = -1.0f;
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // "natural" scrolling reports the other way round
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = w;
    e.button.button = 7;
    e.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  });
  const std::vector<WindowEvent> want = {
      Wheel{Wheel::Unit::Lines, 1.0, -2.5},
      MouseButton{Button::other(7), true},
  };
  EXPECT_EQ(events, want);
}

}  // namespace
