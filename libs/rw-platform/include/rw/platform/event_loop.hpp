// The application loop of the platform layer. A program makes one event loop
// on its main thread and hands it a Handler; the loop calls the handler in
// turns until the handler asks it to exit:
//
//   resumed                        once, first: make the windows here
//   window_event / device_event    each event of the turn's batch, in order
//   window_event(RedrawRequested)  once per visible window that asked for it
//   about_to_wait                  after the batch; then the loop waits for
//                                  events, unless it polls or a redraw is due
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "rw/core/result.hpp"
#include "rw/platform/events.hpp"
#include "rw/platform/window.hpp"

namespace rw_platform {

// The layer's short name, for texts that name the window shell (a fallback
// reason: "rw-platform event loop: …").
inline constexpr std::string_view kShellName = "rw-platform";

// What a handler can ask of the loop that is calling it.
class ActiveLoop {
 public:
  // Ends the loop when the current handler call returns.
  virtual void exit() = 0;
  // true: turn continuously without waiting for events (a hidden window that
  // must keep producing frames); false: wait for events between turns.
  virtual void set_poll(bool poll) = 0;
  virtual rw_core::Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) = 0;

  // The window system's clipboard text.
  virtual rw_core::Result<std::string> clipboard_text() = 0;
  virtual rw_core::Status set_clipboard_text(std::string_view text) = 0;

 protected:
  ~ActiveLoop() = default;
};

class Handler {
 public:
  virtual ~Handler() = default;
  virtual void resumed(ActiveLoop& loop) = 0;
  virtual void window_event(ActiveLoop& loop, WindowId window, const WindowEvent& event) = 0;
  virtual void device_event(ActiveLoop&, const DeviceEvent&) {}
  virtual void about_to_wait(ActiveLoop&) {}
};

class EventLoop {
 public:
  // The window system's event loop. Fails, with the window system's own
  // text, when there is no display, off the main thread, or while another
  // event loop exists.
  static rw_core::Result<std::unique_ptr<EventLoop>> create();

  virtual ~EventLoop() = default;

  // Runs the handler until it asks to exit. An error when waiting for events
  // fails.
  virtual rw_core::Status run(Handler& handler) = 0;
};

}  // namespace rw_platform
