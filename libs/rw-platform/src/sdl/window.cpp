#include "sdl/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "rw/core/text.hpp"
#include "sdl/native.hpp"
#include "util/cursor_picture.hpp"

namespace rw_platform::sdl {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

namespace {

constexpr double kDefaultWidth = 800.0;
constexpr double kDefaultHeight = 600.0;

// A size or position in SDL's window coordinates, from a value in those
// units, clamped to what SDL takes.
int to_sdl(double value, int low) {
  if (!(value >= low)) return low;  // also NaN
  constexpr double high = std::numeric_limits<int>::max() / 2;
  return static_cast<int>(std::lround(std::min(value, high)));
}

class SdlCursor final : public CustomCursor::Handle {
 public:
  explicit SdlCursor(SDL_Cursor* cursor) : cursor_(cursor) {}
  ~SdlCursor() override { SDL_FreeCursor(cursor_); }
  SDL_Cursor* get() const { return cursor_; }

 private:
  SDL_Cursor* cursor_;
};

// Shows a window without taking the focus, through SDL's hint for that.
void show_inactive(SDL_Window* window) {
  const char* before = SDL_GetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN);
  const std::string saved = before != nullptr ? before : "";
  SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
  SDL_ShowWindow(window);
  SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, before != nullptr ? saved.c_str() : nullptr);
}

}  // namespace

rw_core::Result<std::shared_ptr<SdlWindow>> SdlWindow::create(const std::shared_ptr<LoopShared>& shared,
                                                               const WindowAttributes& attributes) {
  // Logical units are SDL's window coordinates; physical pixels are those
  // divided by the scale, which is known once the window exists.
  double width = kDefaultWidth, height = kDefaultHeight;
  std::optional<PhysicalSize> physical;
  if (attributes.inner_size) {
    if (const auto* logical = std::get_if<LogicalSize>(&*attributes.inner_size)) {
      width = logical->width;
      height = logical->height;
    } else {
      physical = std::get<PhysicalSize>(*attributes.inner_size);
      width = physical->width;
      height = physical->height;
    }
  }
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (attributes.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!attributes.decorations) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* raw = SDL_CreateWindow(attributes.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     to_sdl(width, 1), to_sdl(height, 1), flags);
  if (raw == nullptr) return Error(ErrorKind::Io, std::string(SDL_GetError()));
  std::shared_ptr<SdlWindow> window(new SdlWindow(shared, raw));
  shared->windows[window->id_] = window;

  if (physical) {
    const double scale = window->scale_factor();
    if (scale != 1.0) SDL_SetWindowSize(raw, to_sdl(physical->width / scale, 1), to_sdl(physical->height / scale, 1));
  }
  window->reported_scale_ = window->scale_factor();
  if (attributes.visible) {
    if (attributes.active) {
      SDL_ShowWindow(raw);
      window->focus();
    } else {
      show_inactive(raw);
    }
  }
  return window;
}

SdlWindow::SdlWindow(std::shared_ptr<LoopShared> shared, SDL_Window* window)
    : shared_(std::move(shared)), window_(window), id_(SDL_GetWindowID(window)) {}

SdlWindow::~SdlWindow() {
  if (shared_->locked == id_) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    shared_->locked = 0;
  }
  if (cursor_) SDL_SetCursor(SDL_GetDefaultCursor());
  shared_->windows.erase(id_);
  SDL_DestroyWindow(window_);
}

PhysicalSize SdlWindow::inner_size() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
}

double SdlWindow::scale_factor() const {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GetWindowSizeInPixels(window_, &pw, &ph);
  if (w <= 0 || pw <= 0) return 1.0;
  return static_cast<double>(pw) / w;
}

void SdlWindow::set_title(std::string_view title) { SDL_SetWindowTitle(window_, std::string(title).c_str()); }

void SdlWindow::request_redraw() { shared_->core.request_redraw(id_); }

void SdlWindow::request_inner_size(PhysicalSize size) {
  const double scale = scale_factor();
  SDL_SetWindowSize(window_, to_sdl(size.width / scale, 1), to_sdl(size.height / scale, 1));
}

void SdlWindow::set_outer_position(PhysicalPosition position) {
  // SDL places the inner area; the outer corner lies the frame's width
  // further up and to the left.
  int top = 0, left = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) != 0) top = left = 0;
  const double scale = scale_factor();
  SDL_SetWindowPosition(window_, static_cast<int>(std::lround(position.x / scale)) + left,
                        static_cast<int>(std::lround(position.y / scale)) + top);
}

void SdlWindow::set_fullscreen_borderless(bool on) {
  if (emulated_fullscreen_) {
    if (on) return;
    const WindowedPlace place = *emulated_fullscreen_;
    emulated_fullscreen_.reset();
    SDL_SetWindowBordered(window_, place.bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(window_, place.width, place.height);
    SDL_SetWindowPosition(window_, place.x, place.y);
    return;
  }
  if (window_manager_present(window_)) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return;
  }
  // SDL would only mark the window as full screen and wait for a window
  // manager to make it so.
  SDL_Rect bounds;
  if (!on || SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) != 0) return;
  WindowedPlace place{};
  SDL_GetWindowPosition(window_, &place.x, &place.y);
  SDL_GetWindowSize(window_, &place.width, &place.height);
  place.bordered = (SDL_GetWindowFlags(window_) & SDL_WINDOW_BORDERLESS) == 0;
  emulated_fullscreen_ = place;
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  SDL_SetWindowSize(window_, bounds.w, bounds.h);
  SDL_RaiseWindow(window_);
}

void SdlWindow::set_maximized(bool on) {
  if (on) {
    SDL_MaximizeWindow(window_);
  } else if (is_maximized()) {
    SDL_RestoreWindow(window_);
  }
}

bool SdlWindow::is_maximized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }
bool SdlWindow::is_minimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
bool SdlWindow::is_visible() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

void SdlWindow::focus() {
  SDL_RaiseWindow(window_);
  // Without a window manager raising does not move the keyboard focus.
  SDL_SetWindowInputFocus(window_);
}

rw_core::Result<CustomCursor> SdlWindow::create_cursor(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                       std::uint32_t height, std::uint32_t hot_x,
                                                       std::uint32_t hot_y) {
  RW_TRY(detail::check_cursor_picture(rgba, width, height, hot_x, hot_y));
  // SDL copies the pixels into the cursor; the surface only lends them.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(rgba.data()), static_cast<int>(width), static_cast<int>(height), 32,
      static_cast<int>(width * 4), SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return Error(ErrorKind::Unsupported, std::string(SDL_GetError()));
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, static_cast<int>(hot_x), static_cast<int>(hot_y));
  SDL_FreeSurface(surface);
  if (cursor == nullptr) return Error(ErrorKind::Unsupported, std::string(SDL_GetError()));
  return CustomCursor(std::make_shared<SdlCursor>(cursor), width, height, hot_x, hot_y);
}

void SdlWindow::set_cursor(const CustomCursor& cursor) {
  const auto* own = dynamic_cast<const SdlCursor*>(cursor.handle());
  if (own == nullptr) return;  // a cursor of another back end
  SDL_SetCursor(own->get());
  cursor_ = cursor;
}

void SdlWindow::set_default_cursor() {
  SDL_SetCursor(SDL_GetDefaultCursor());
  cursor_.reset();
}

void SdlWindow::set_cursor_visible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

rw_core::Status SdlWindow::set_cursor_grab(CursorGrab grab) {
  if (grab == CursorGrab::None) {
    if (shared_->locked == id_) {
      SDL_SetRelativeMouseMode(SDL_FALSE);
      shared_->locked = 0;
    }
    return rw_core::ok();
  }
  if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
    return Error(ErrorKind::Unsupported, cat("lock the pointer: ", SDL_GetError()));
  }
  shared_->locked = id_;
  return rw_core::ok();
}

rw_core::Status SdlWindow::set_cursor_position(PhysicalPosition position) {
  const double scale = scale_factor();
  SDL_WarpMouseInWindow(window_, static_cast<int>(std::lround(position.x / scale)),
                        static_cast<int>(std::lround(position.y / scale)));
  return rw_core::ok();
}

rw_core::Result<NativeWindow> SdlWindow::native_window() const {
  NativeHandles h = native_handles(window_);
  switch (h.kind) {
    case NativeHandles::Kind::X11: return NativeWindow(X11Window{h.display, h.x11_window});
    case NativeHandles::Kind::Wayland: return NativeWindow(WaylandWindow{h.display, h.wayland_surface});
    case NativeHandles::Kind::Unsupported: break;
  }
  return Error(ErrorKind::Unsupported, cat("the window's native handles: ", h.failure));
}

}  // namespace rw_platform::sdl
