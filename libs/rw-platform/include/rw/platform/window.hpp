// A window of the platform layer: what it is made with, what it can do, and
// the handles the GPU layer needs to draw into it. Windows are used on the
// thread that runs their event loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "rw/core/result.hpp"
#include "rw/platform/events.hpp"

namespace rw_platform {

// The inner size asked for at creation: logical units (scaled by the
// display's scale factor) or physical pixels.
using InnerSize = std::variant<LogicalSize, PhysicalSize>;

struct WindowAttributes {
  std::string title;
  std::optional<InnerSize> inner_size;  // absent: 800 × 600 logical units
  bool decorations = true;
  bool visible = true;
  bool active = true;  // takes the keyboard focus when it opens
  bool resizable = true;
};

// A cursor picture made by a window (`Window::create_cursor`); copies share
// the platform's cursor, which lives as long as a copy does.
class CustomCursor {
 public:
  // The back end's own cursor object.
  struct Handle {
    virtual ~Handle() = default;
  };

  CustomCursor(std::shared_ptr<const Handle> handle, std::uint32_t width, std::uint32_t height, std::uint32_t hot_x,
               std::uint32_t hot_y)
      : handle_(std::move(handle)), width_(width), height_(height), hot_x_(hot_x), hot_y_(hot_y) {}

  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  std::uint32_t hot_x() const noexcept { return hot_x_; }
  std::uint32_t hot_y() const noexcept { return hot_y_; }
  const Handle* handle() const noexcept { return handle_.get(); }

  // Copies of one created cursor are equal; two creations never are.
  bool operator==(const CustomCursor& other) const noexcept { return handle_ == other.handle_; }

 private:
  std::shared_ptr<const Handle> handle_;
  std::uint32_t width_, height_, hot_x_, hot_y_;
};

enum class CursorGrab : std::uint8_t {
  None,    // the pointer moves freely
  Locked,  // the pointer stays put; its movement arrives as raw MouseMotion
};

// What the GPU layer needs to make a surface for a window, as plain values.
struct X11Window {
  void* display = nullptr;  // the X display connection (Display*)
  std::uint64_t window = 0;  // the X window id
};
struct WaylandWindow {
  void* display = nullptr;  // wl_display*
  void* surface = nullptr;  // wl_surface*
};
using NativeWindow = std::variant<X11Window, WaylandWindow>;

class Window {
 public:
  virtual ~Window() = default;

  virtual WindowId id() const = 0;

  // The drawable area in physical pixels.
  virtual PhysicalSize inner_size() const = 0;
  // Physical pixels per logical unit.
  virtual double scale_factor() const = 0;

  virtual void set_title(std::string_view title) = 0;
  // Asks for one RedrawRequested at the end of the loop's current turn (the
  // next turn when asked during the redraw itself); asking again before it
  // comes changes nothing.
  virtual void request_redraw() = 0;
  virtual void request_inner_size(PhysicalSize size) = 0;
  virtual void set_outer_position(PhysicalPosition position) = 0;
  // Borderless full screen on the display the window is on, or back.
  virtual void set_fullscreen_borderless(bool on) = 0;
  virtual void set_maximized(bool on) = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_visible() const = 0;
  // Raises the window and gives it the keyboard focus.
  virtual void focus() = 0;

  // A cursor from an RGBA picture (4 bytes a pixel, rows top to bottom) with
  // its hotspot; an error with the reason when the platform refuses it.
  virtual rw_core::Result<CustomCursor> create_cursor(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                      std::uint32_t height, std::uint32_t hot_x,
                                                      std::uint32_t hot_y) = 0;
  virtual void set_cursor(const CustomCursor& cursor) = 0;
  virtual void set_default_cursor() = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  virtual rw_core::Status set_cursor_grab(CursorGrab grab) = 0;
  // Moves the pointer to a point of the inner area, in physical pixels.
  virtual rw_core::Status set_cursor_position(PhysicalPosition position) = 0;

  virtual rw_core::Result<NativeWindow> native_window() const = 0;
};

}  // namespace rw_platform
