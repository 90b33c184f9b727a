// The SDL event loop: SDL's events translated into the layer's window and
// device events, in SDL's order, one batch per turn.
#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "rw/core/text.hpp"
#include "rw/platform/event_loop.hpp"
#include "sdl/keys.hpp"
#include "sdl/window.hpp"

namespace rw_platform {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

namespace sdl {
namespace {

// One event loop at a time: SDL's event queue is process-wide.
std::atomic<bool> g_loop_exists{false};

// SDL's video and event parts start once per process and stay.
rw_core::Status start_sdl() {
  if (SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == (SDL_INIT_VIDEO | SDL_INIT_EVENTS)) return rw_core::ok();
  // Interrupts end the program as usual instead of becoming quit events, and
  // closing the last window is only a close request.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return Error(ErrorKind::Io, cat("the window system did not start: ", SDL_GetError()));
  }
  // Without a display SDL falls back to drivers that draw nowhere and deliver
  // no input. Only a run that asks for one by name gets such a driver.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const std::string_view name = driver != nullptr ? driver : "";
  if ((name == "offscreen" || name == "dummy") && (asked == nullptr || *asked == '\0')) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return Error(ErrorKind::Io, cat("the window system did not start: no display (only the '", name,
                                    "' video driver is available)"));
  }
  SDL_StartTextInput();
  return rw_core::ok();
}

Button button_of(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return {Button::Kind::Left, sdl_button};
    case SDL_BUTTON_MIDDLE: return {Button::Kind::Middle, sdl_button};
    case SDL_BUTTON_RIGHT: return {Button::Kind::Right, sdl_button};
    case SDL_BUTTON_X1: return {Button::Kind::Back, sdl_button};
    case SDL_BUTTON_X2: return {Button::Kind::Forward, sdl_button};
    default: return Button::other(sdl_button);
  }
}

class SdlEventLoop final : public EventLoop, private ActiveLoop, private detail::EventSource {
 public:
  SdlEventLoop() : shared_(std::make_shared<LoopShared>()) {}
  ~SdlEventLoop() override { g_loop_exists = false; }
  SdlEventLoop(const SdlEventLoop&) = delete;
  SdlEventLoop& operator=(const SdlEventLoop&) = delete;

  rw_core::Status run(Handler& handler) override { return shared_->core.run(handler, *this, *this); }

 private:
  // ---- ActiveLoop ----
  void exit() override { shared_->core.request_exit(); }
  void set_poll(bool poll) override { shared_->core.set_poll(poll); }
  rw_core::Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) override {
    RW_TRY_ASSIGN(auto window, SdlWindow::create(shared_, attributes));
    return std::shared_ptr<Window>(std::move(window));
  }
  rw_core::Result<std::string> clipboard_text() override {
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return Error(ErrorKind::Io, cat("read the clipboard: ", SDL_GetError()));
    std::string out(text);
    SDL_free(text);
    return out;
  }
  rw_core::Status set_clipboard_text(std::string_view text) override {
    if (SDL_SetClipboardText(std::string(text).c_str()) != 0) {
      return Error(ErrorKind::Io, cat("write the clipboard: ", SDL_GetError()));
    }
    return rw_core::ok();
  }

  // ---- EventSource ----
  rw_core::Result<bool> deliver_batch(Handler& handler, ActiveLoop& loop, bool wait) override {
    SDL_Event e;
    if (wait) {
      if (SDL_WaitEvent(&e) == 0) return Error(ErrorKind::Io, cat("wait for window events: ", SDL_GetError()));
      handle(handler, loop, e);
    }
    while (!shared_->core.exiting() && SDL_PollEvent(&e) != 0) handle(handler, loop, e);
    return true;
  }

  bool redraw_allowed(WindowId id) override {
    auto window = find(id);
    return window != nullptr && window->is_visible();
  }

  std::shared_ptr<SdlWindow> find(Uint32 id) const {
    auto it = shared_->windows.find(id);
    return it == shared_->windows.end() ? nullptr : it->second.lock();
  }

  void handle(Handler& handler, ActiveLoop& loop, SDL_Event& e) {
    switch (e.type) {
      case SDL_WINDOWEVENT: return window_event(handler, loop, e.window);
      case SDL_KEYDOWN:
      case SDL_KEYUP: return key_event(handler, loop, e.key);
      case SDL_TEXTINPUT: return text_alone(handler, loop, e.text);
      case SDL_MOUSEMOTION: return motion(handler, loop, e.motion);
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        auto window = find(e.button.windowID);
        if (!window) return;
        handler.window_event(loop, window->id(),
                             MouseButton{button_of(e.button.button), e.type == SDL_MOUSEBUTTONDOWN});
        return;
      }
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        auto window = find(e.wheel.windowID);
        if (!window) return;
        const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        handler.window_event(loop, window->id(),
                             Wheel{Wheel::Unit::Lines, flip * e.wheel.preciseX, flip * e.wheel.preciseY});
        return;
      }
      case SDL_DROPFILE: {
        const std::string path = e.drop.file != nullptr ? e.drop.file : "";
        SDL_free(e.drop.file);
        if (auto window = find(e.drop.windowID)) handler.window_event(loop, window->id(), DroppedFile{path});
        return;
      }
      case SDL_DROPTEXT: SDL_free(e.drop.file); return;
      default: return;
    }
  }

  void window_event(Handler& handler, ActiveLoop& loop, const SDL_WindowEvent& w) {
    auto window = find(w.windowID);
    if (!window) return;
    const WindowId id = window->id();
    switch (w.event) {
      case SDL_WINDOWEVENT_SHOWN: return handler.window_event(loop, id, Occluded{false});
      case SDL_WINDOWEVENT_HIDDEN: return handler.window_event(loop, id, Occluded{true});
      case SDL_WINDOWEVENT_EXPOSED: return shared_->core.request_redraw(id);
      case SDL_WINDOWEVENT_MOVED: {
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(window->sdl(), &top, &left, nullptr, nullptr) != 0) top = left = 0;
        const double scale = window->scale_factor();
        return handler.window_event(loop, id,
                                    Moved{{static_cast<std::int32_t>((w.data1 - left) * scale),
                                           static_cast<std::int32_t>((w.data2 - top) * scale)}});
      }
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!announce_scale(handler, loop, *window)) return;
        return handler.window_event(loop, id, Resized{window->inner_size()});
      case SDL_WINDOWEVENT_DISPLAY_CHANGED: announce_scale(handler, loop, *window); return;
      case SDL_WINDOWEVENT_LEAVE: return handler.window_event(loop, id, CursorLeft{});
      case SDL_WINDOWEVENT_FOCUS_GAINED: return handler.window_event(loop, id, Focused{true});
      case SDL_WINDOWEVENT_FOCUS_LOST: return handler.window_event(loop, id, Focused{false});
      case SDL_WINDOWEVENT_CLOSE: return handler.window_event(loop, id, CloseRequested{});
      default: return;
    }
  }

  // Reports a changed scale factor; false when the handler asked to exit.
  bool announce_scale(Handler& handler, ActiveLoop& loop, SdlWindow& window) {
    const double scale = window.scale_factor();
    if (scale == window.reported_scale()) return true;
    window.reported_scale() = scale;
    handler.window_event(loop, window.id(), ScaleFactorChanged{scale});
    return !shared_->core.exiting();
  }

  void key_event(Handler& handler, ActiveLoop& loop, const SDL_KeyboardEvent& k) {
    auto window = find(k.windowID);
    if (!window) return;
    KeyEvent out;
    out.code = std::string(code_name(k.keysym.scancode));
    out.key = logical_key(k.keysym.sym);
    out.repeat = k.repeat != 0;
    out.pressed = k.type == SDL_KEYDOWN;
    if (out.pressed) {
      // SDL queues the text a key press commits right behind the key-down:
      // both travel as one event.
      SDL_Event next;
      while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
             next.type == SDL_TEXTINPUT && next.text.windowID == k.windowID) {
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
        out.text += next.text.text;
      }
      // A character key names the character it typed ("!" for Shift+1); its
      // release reports the same key.
      if (out.key.kind == Key::Kind::Character && !out.text.empty()) out.key.value = out.text;
      if (out.key.kind == Key::Kind::Character) pressed_keys_[k.keysym.scancode] = out.key;
    } else if (auto it = pressed_keys_.find(k.keysym.scancode); it != pressed_keys_.end()) {
      out.key = std::move(it->second);
      pressed_keys_.erase(it);
    }
    handler.window_event(loop, window->id(), out);
  }

  // Text that no key press carried (an input method's commit): a key event
  // with the text and no key.
  void text_alone(Handler& handler, ActiveLoop& loop, const SDL_TextInputEvent& t) {
    auto window = find(t.windowID);
    if (!window) return;
    KeyEvent out;
    out.text = t.text;
    out.pressed = true;
    handler.window_event(loop, window->id(), out);
  }

  void motion(Handler& handler, ActiveLoop& loop, const SDL_MouseMotionEvent& m) {
    if (m.which == SDL_TOUCH_MOUSEID) return;
    auto window = find(m.windowID);
    if (!window) {
      // While the pointer is locked SDL may report motion without a window.
      if (shared_->locked == 0 || m.windowID != 0) return;
      window = find(shared_->locked);
      if (!window) return;
    }
    const double scale = window->scale_factor();
    if (shared_->locked == window->id() && SDL_GetRelativeMouseMode()) {
      handler.device_event(loop, MouseMotion{m.xrel * scale, m.yrel * scale});
    } else {
      handler.window_event(loop, window->id(), CursorMoved{m.x * scale, m.y * scale});
    }
  }

  std::shared_ptr<LoopShared> shared_;
  // The logical key each held character key reported going down.
  std::map<SDL_Scancode, Key> pressed_keys_;
};

}  // namespace
}  // namespace sdl

rw_core::Result<std::unique_ptr<EventLoop>> EventLoop::create() {
  if (::gettid() != ::getpid()) {
    return Error(ErrorKind::Unsupported, "the event loop must be made on the main thread");
  }
  bool expected = false;
  if (!sdl::g_loop_exists.compare_exchange_strong(expected, true)) {
    return Error(ErrorKind::Unsupported, "an event loop already exists in this process");
  }
  if (auto started = sdl::start_sdl(); !started) {
    sdl::g_loop_exists = false;
    return std::move(started).error();
  }
  return std::unique_ptr<EventLoop>(std::make_unique<sdl::SdlEventLoop>());
}

}  // namespace rw_platform
