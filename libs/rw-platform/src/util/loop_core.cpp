#include "util/loop_core.hpp"

#include <utility>

namespace rw_platform::detail {

rw_core::Status LoopCore::run(Handler& handler, ActiveLoop& loop, EventSource& source) {
  exiting_ = false;
  poll_ = false;
  handler.resumed(loop);
  while (!exiting_) {
    const bool wait = !poll_ && redraws_.empty();
    RW_TRY_ASSIGN(const bool more, source.deliver_batch(handler, loop, wait));
    if (!more || exiting_) break;

    // Requests made while these are delivered wait for the next turn.
    std::set<WindowId> due;
    due.swap(redraws_);
    for (WindowId window : due) {
      if (!source.redraw_allowed(window)) continue;
      handler.window_event(loop, window, RedrawRequested{});
      if (exiting_) break;
    }
    if (exiting_) break;
    handler.about_to_wait(loop);
  }
  redraws_.clear();
  return rw_core::ok();
}

}  // namespace rw_platform::detail
