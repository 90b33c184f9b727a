// A scripted event loop for tests of the programs above this layer. It plays
// a list of events in turns, as the window system's loop would deliver them,
// including what no window system here produces (pixel wheel deltas, a scale
// factor of 2, keys without a physical code, creation failures), and records
// every call made on the loop and its windows.
//
//   FakeSettings s;
//   s.script = {FakeWindowInput{1, KeyEvent{...}}, FakeTurnEnd{},
//               FakeWindowInput{1, CloseRequested{}}};
//   auto loop = FakeEventLoop::create(s).value();
//   auto record = loop->record();
//   loop->run(host);
//   EXPECT_THAT(record->calls_of(1), ElementsAre("set_title Emberlane"));
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rw/platform/event_loop.hpp"

namespace rw_platform {

// An event for a window; windows are numbered 1, 2, … in creation order.
// Events for a window that does not exist (yet) are dropped and recorded.
struct FakeWindowInput {
  WindowId window = 1;
  WindowEvent event;
};
// Ends the current turn: the coalesced redraws and about_to_wait follow.
struct FakeTurnEnd {};
using FakeInput = std::variant<FakeWindowInput, DeviceEvent, FakeTurnEnd>;

struct FakeSettings {
  std::vector<FakeInput> script;
  std::optional<std::string> loop_failure;    // FakeEventLoop::create fails with this text
  std::optional<std::string> window_failure;  // every create_window fails with this text
  double scale_factor = 1.0;                  // of every window
  NativeWindow native = X11Window{};          // what native_window answers
  // After the script, turns go on while a redraw is due or the loop polls,
  // at most this many; then the run ends as if the handler had exited.
  std::uint32_t idle_turn_limit = 1000;
};

// One call on the loop (window 0) or on a window, as text:
//   "create_window Title 800x600 logical", "set_poll on", "exit",
//   "set_title Title", "request_redraw", "request_inner_size 640x480",
//   "set_outer_position 10,20", "set_fullscreen_borderless on",
//   "set_maximized off", "focus", "create_cursor 32x32 hot 4,5",
//   "create_cursor refused", "set_cursor 32x32 hot 4,5", "set_default_cursor",
//   "set_cursor_visible off", "set_cursor_grab Locked",
//   "set_cursor_position 320,240", "set_clipboard_text …",
//   "dropped event for window 3".
struct FakeCall {
  WindowId window = 0;
  std::string call;
  bool operator==(const FakeCall&) const = default;
};
void PrintTo(const FakeCall& call, std::ostream* os);

class FakeRecord;
namespace detail {
class LoopCore;
}

// A window of the fake loop: it keeps the state its calls set, so that the
// queries answer as a window system would.
class FakeWindow final : public Window {
 public:
  // Made by the fake loop's create_window.
  FakeWindow(std::shared_ptr<FakeRecord> record, std::shared_ptr<detail::LoopCore> core, WindowId id,
             const WindowAttributes& attributes, double scale, NativeWindow native);

  WindowId id() const override { return id_; }
  PhysicalSize inner_size() const override { return size_; }
  double scale_factor() const override { return scale_; }
  void set_title(std::string_view title) override;
  void request_redraw() override;
  void request_inner_size(PhysicalSize size) override;
  void set_outer_position(PhysicalPosition position) override;
  void set_fullscreen_borderless(bool on) override;
  void set_maximized(bool on) override;
  bool is_maximized() const override { return maximized_; }
  bool is_minimized() const override { return minimized_; }
  bool is_visible() const override { return visible_; }
  void focus() override;
  rw_core::Result<CustomCursor> create_cursor(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                              std::uint32_t height, std::uint32_t hot_x, std::uint32_t hot_y) override;
  void set_cursor(const CustomCursor& cursor) override;
  void set_default_cursor() override;
  void set_cursor_visible(bool visible) override;
  rw_core::Status set_cursor_grab(CursorGrab grab) override;
  rw_core::Status set_cursor_position(PhysicalPosition position) override;
  rw_core::Result<NativeWindow> native_window() const override { return native_; }

  // State as the calls left it, for tests.
  const WindowAttributes& attributes() const { return attributes_; }
  const std::string& title() const { return title_; }
  std::optional<PhysicalPosition> outer_position() const { return position_; }
  bool fullscreen() const { return fullscreen_; }
  bool cursor_visible() const { return cursor_visible_; }
  CursorGrab cursor_grab() const { return grab_; }
  const std::optional<CustomCursor>& cursor() const { return cursor_; }
  std::optional<PhysicalPosition> pointer() const { return pointer_; }
  // What the window system would change on its own.
  void set_minimized(bool on) { minimized_ = on; }
  void set_visible(bool on) { visible_ = on; }

 private:
  void log(std::string call);

  std::weak_ptr<FakeRecord> record_;  // the record holds its windows
  std::shared_ptr<detail::LoopCore> core_;
  WindowId id_;
  WindowAttributes attributes_;
  double scale_;
  NativeWindow native_;
  std::string title_;
  PhysicalSize size_;
  std::optional<PhysicalPosition> position_;
  bool fullscreen_ = false, maximized_ = false, minimized_ = false, visible_ = true;
  bool cursor_visible_ = true;
  CursorGrab grab_ = CursorGrab::None;
  std::optional<CustomCursor> cursor_;
  std::optional<PhysicalPosition> pointer_;
};

// Everything a fake loop saw; it outlives the loop.
class FakeRecord {
 public:
  const std::vector<FakeCall>& calls() const { return calls_; }
  // The calls on one window (0: on the loop), text only.
  std::vector<std::string> calls_of(WindowId window) const;
  // A window by id, null when none was made with it.
  std::shared_ptr<FakeWindow> window(WindowId id) const;
  std::size_t window_count() const { return windows_.size(); }
  const std::string& clipboard() const { return clipboard_; }

 private:
  friend class FakeEventLoop;
  friend class FakeWindow;
  std::vector<FakeCall> calls_;
  std::map<WindowId, std::shared_ptr<FakeWindow>> windows_;
  std::string clipboard_;
};

class FakeEventLoop final : public EventLoop {
 public:
  // Fails with `loop_failure` when the settings name one.
  static rw_core::Result<std::unique_ptr<FakeEventLoop>> create(FakeSettings settings);
  ~FakeEventLoop() override;

  rw_core::Status run(Handler& handler) override;
  std::shared_ptr<FakeRecord> record() const { return record_; }

 private:
  explicit FakeEventLoop(FakeSettings settings);
  class Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<FakeRecord> record_;
};

}  // namespace rw_platform
