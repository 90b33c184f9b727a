// The turn structure that every event loop of this library shares: resumed
// once, then per turn a batch of events, the coalesced redraws of visible
// windows and about_to_wait, until the handler asks to exit.
#pragma once

#include <set>

#include "rw/core/result.hpp"
#include "rw/platform/event_loop.hpp"

namespace rw_platform::detail {

class LoopCore;

// Where a loop's events come from.
class EventSource {
 public:
  // Hands one batch of events to the handler, waiting for the first one when
  // `wait` is true; stops early once the core is exiting. false ends the run
  // (nothing more will ever come).
  virtual rw_core::Result<bool> deliver_batch(Handler& handler, ActiveLoop& loop, bool wait) = 0;
  // Whether a redraw may go to this window now (it exists and is visible).
  virtual bool redraw_allowed(WindowId window) = 0;

 protected:
  ~EventSource() = default;
};

class LoopCore {
 public:
  void request_exit() noexcept { exiting_ = true; }
  bool exiting() const noexcept { return exiting_; }
  void set_poll(bool poll) noexcept { poll_ = poll; }
  bool polling() const noexcept { return poll_; }

  // Asks for one RedrawRequested for the window at the end of this turn (or
  // the next one when asked while the redraws are being delivered).
  void request_redraw(WindowId window) { redraws_.insert(window); }
  bool redraw_pending() const noexcept { return !redraws_.empty(); }

  rw_core::Status run(Handler& handler, ActiveLoop& loop, EventSource& source);

 private:
  bool exiting_ = false;
  bool poll_ = false;
  std::set<WindowId> redraws_;
};

}  // namespace rw_platform::detail
