#include "rw/platform/fake.hpp"

#include <cmath>
#include <ostream>

#include "rw/core/text.hpp"
#include "util/cursor_picture.hpp"
#include "util/loop_core.hpp"

namespace rw_platform {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

namespace {

const char* on_off(bool on) { return on ? "on" : "off"; }

std::string size_text(PhysicalSize s) { return cat(s.width, "x", s.height); }
std::string position_text(PhysicalPosition p) { return cat(p.x, ",", p.y); }
std::string cursor_text(std::uint32_t w, std::uint32_t h, std::uint32_t hx, std::uint32_t hy) {
  return cat(w, "x", h, " hot ", hx, ",", hy);
}

std::uint32_t scaled(double logical, double scale) {
  const double v = std::round(logical * scale);
  if (!(v >= 1.0)) return 1;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(v);
}

struct FakeCursor final : CustomCursor::Handle {};

}  // namespace

void PrintTo(const FakeCall& call, std::ostream* os) { *os << "window " << call.window << ": " << call.call; }

std::vector<std::string> FakeRecord::calls_of(WindowId window) const {
  std::vector<std::string> out;
  for (const FakeCall& c : calls_) {
    if (c.window == window) out.push_back(c.call);
  }
  return out;
}

std::shared_ptr<FakeWindow> FakeRecord::window(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second;
}

// ---- FakeWindow ------------------------------------------------------------

FakeWindow::FakeWindow(std::shared_ptr<FakeRecord> record, std::shared_ptr<detail::LoopCore> core, WindowId id,
                       const WindowAttributes& attributes, double scale, NativeWindow native)
    : record_(std::move(record)),
      core_(std::move(core)),
      id_(id),
      attributes_(attributes),
      scale_(scale),
      native_(native),
      title_(attributes.title),
      visible_(attributes.visible) {
  LogicalSize logical{800.0, 600.0};
  if (attributes.inner_size) {
    if (const auto* l = std::get_if<LogicalSize>(&*attributes.inner_size)) {
      logical = *l;
    } else {
      size_ = std::get<PhysicalSize>(*attributes.inner_size);
      return;
    }
  }
  size_ = {scaled(logical.width, scale), scaled(logical.height, scale)};
}

void FakeWindow::log(std::string call) {
  if (auto record = record_.lock()) record->calls_.push_back({id_, std::move(call)});
}

void FakeWindow::set_title(std::string_view title) {
  title_ = std::string(title);
  log(cat("set_title ", title));
}

void FakeWindow::request_redraw() {
  core_->request_redraw(id_);
  log("request_redraw");
}

void FakeWindow::request_inner_size(PhysicalSize size) {
  size_ = {std::max(size.width, 1u), std::max(size.height, 1u)};
  log(cat("request_inner_size ", size_text(size)));
}

void FakeWindow::set_outer_position(PhysicalPosition position) {
  position_ = position;
  log(cat("set_outer_position ", position_text(position)));
}

void FakeWindow::set_fullscreen_borderless(bool on) {
  fullscreen_ = on;
  log(cat("set_fullscreen_borderless ", on_off(on)));
}

void FakeWindow::set_maximized(bool on) {
  maximized_ = on;
  log(cat("set_maximized ", on_off(on)));
}

void FakeWindow::focus() { log("focus"); }

rw_core::Result<CustomCursor> FakeWindow::create_cursor(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                        std::uint32_t height, std::uint32_t hot_x,
                                                        std::uint32_t hot_y) {
  if (auto checked = detail::check_cursor_picture(rgba, width, height, hot_x, hot_y); !checked) {
    log("create_cursor refused");
    return std::move(checked).error();
  }
  log(cat("create_cursor ", cursor_text(width, height, hot_x, hot_y)));
  return CustomCursor(std::make_shared<FakeCursor>(), width, height, hot_x, hot_y);
}

void FakeWindow::set_cursor(const CustomCursor& cursor) {
  cursor_ = cursor;
  log(cat("set_cursor ", cursor_text(cursor.width(), cursor.height(), cursor.hot_x(), cursor.hot_y())));
}

void FakeWindow::set_default_cursor() {
  cursor_.reset();
  log("set_default_cursor");
}

void FakeWindow::set_cursor_visible(bool visible) {
  cursor_visible_ = visible;
  log(cat("set_cursor_visible ", on_off(visible)));
}

rw_core::Status FakeWindow::set_cursor_grab(CursorGrab grab) {
  grab_ = grab;
  log(cat("set_cursor_grab ", grab == CursorGrab::Locked ? "Locked" : "None"));
  return rw_core::ok();
}

rw_core::Status FakeWindow::set_cursor_position(PhysicalPosition position) {
  pointer_ = position;
  log(cat("set_cursor_position ", position_text(position)));
  return rw_core::ok();
}

// ---- FakeEventLoop ---------------------------------------------------------

class FakeEventLoop::Impl final : public ActiveLoop, public detail::EventSource {
 public:
  Impl(FakeSettings settings, std::shared_ptr<FakeRecord> record)
      : settings_(std::move(settings)), record_(std::move(record)), core_(std::make_shared<detail::LoopCore>()) {}

  rw_core::Status run(Handler& handler) {
    next_ = 0;
    idle_turns_ = 0;
    return core_->run(handler, *this, *this);
  }

  // ---- ActiveLoop ----
  void exit() override {
    log("exit");
    core_->request_exit();
  }
  void set_poll(bool poll) override {
    log(cat("set_poll ", on_off(poll)));
    core_->set_poll(poll);
  }
  rw_core::Result<std::shared_ptr<Window>> create_window(const WindowAttributes& a) override {
    std::string size = "default";
    if (a.inner_size) {
      if (const auto* l = std::get_if<LogicalSize>(&*a.inner_size)) {
        size = cat(static_cast<long long>(std::llround(l->width)), "x", static_cast<long long>(std::llround(l->height)),
                   " logical");
      } else {
        size = size_text(std::get<PhysicalSize>(*a.inner_size)) + " physical";
      }
    }
    std::string flags;
    if (!a.decorations) flags += " undecorated";
    if (!a.visible) flags += " hidden";
    if (!a.active) flags += " inactive";
    if (!a.resizable) flags += " fixed";
    log(cat("create_window ", a.title, " ", size, flags));
    if (settings_.window_failure) return Error(ErrorKind::Io, *settings_.window_failure);
    const auto id = static_cast<WindowId>(record_->windows_.size() + 1);
    auto window = std::make_shared<FakeWindow>(record_, core_, id, a, settings_.scale_factor, settings_.native);
    record_->windows_[id] = window;
    return std::shared_ptr<Window>(window);
  }
  rw_core::Result<std::string> clipboard_text() override { return record_->clipboard_; }
  rw_core::Status set_clipboard_text(std::string_view text) override {
    record_->clipboard_ = std::string(text);
    log(cat("set_clipboard_text ", text));
    return rw_core::ok();
  }

  // ---- EventSource ----
  rw_core::Result<bool> deliver_batch(Handler& handler, ActiveLoop& loop, bool wait) override {
    const auto& script = settings_.script;
    if (next_ >= script.size()) {
      // Nothing more will come: a loop that would wait ends, one that turns
      // on does so a bounded number of times.
      if (wait || idle_turns_ >= settings_.idle_turn_limit) return false;
      ++idle_turns_;
      return true;
    }
    while (next_ < script.size() && !core_->exiting()) {
      const FakeInput& input = script[next_++];
      if (std::holds_alternative<FakeTurnEnd>(input)) break;
      if (const auto* device = std::get_if<DeviceEvent>(&input)) {
        handler.device_event(loop, *device);
        continue;
      }
      const auto& w = std::get<FakeWindowInput>(input);
      if (!record_->window(w.window)) {
        log(cat("dropped event for window ", w.window));
        continue;
      }
      handler.window_event(loop, w.window, w.event);
    }
    return true;
  }

  bool redraw_allowed(WindowId id) override {
    auto window = record_->window(id);
    return window != nullptr && window->is_visible();
  }

 private:
  void log(std::string call) { record_->calls_.push_back({0, std::move(call)}); }

  FakeSettings settings_;
  std::shared_ptr<FakeRecord> record_;
  std::shared_ptr<detail::LoopCore> core_;
  std::size_t next_ = 0;
  std::uint32_t idle_turns_ = 0;
};

FakeEventLoop::FakeEventLoop(FakeSettings settings)
    : record_(std::make_shared<FakeRecord>()) {
  impl_ = std::make_unique<Impl>(std::move(settings), record_);
}

FakeEventLoop::~FakeEventLoop() = default;

rw_core::Result<std::unique_ptr<FakeEventLoop>> FakeEventLoop::create(FakeSettings settings) {
  if (settings.loop_failure) return Error(ErrorKind::Io, *settings.loop_failure);
  return std::unique_ptr<FakeEventLoop>(new FakeEventLoop(std::move(settings)));
}

rw_core::Status FakeEventLoop::run(Handler& handler) { return impl_->run(handler); }

}  // namespace rw_platform
