// The SDL back end's window, and the state it shares with its event loop.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "rw/platform/window.hpp"
#include "util/loop_core.hpp"

struct SDL_Window;

namespace rw_platform::sdl {

class SdlWindow;

// What the loop and its windows share; it outlives whichever goes first.
struct LoopShared {
  detail::LoopCore core;
  std::map<WindowId, std::weak_ptr<SdlWindow>> windows;
  WindowId locked = 0;  // the window whose pointer is locked, 0 for none
};

class SdlWindow final : public Window {
 public:
  // Makes the window (shown at the end when the attributes ask for it).
  static rw_core::Result<std::shared_ptr<SdlWindow>> create(const std::shared_ptr<LoopShared>& shared,
                                                            const WindowAttributes& attributes);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  WindowId id() const override { return id_; }
  PhysicalSize inner_size() const override;
  double scale_factor() const override;
  void set_title(std::string_view title) override;
  void request_redraw() override;
  void request_inner_size(PhysicalSize size) override;
  void set_outer_position(PhysicalPosition position) override;
  void set_fullscreen_borderless(bool on) override;
  void set_maximized(bool on) override;
  bool is_maximized() const override;
  bool is_minimized() const override;
  bool is_visible() const override;
  void focus() override;
  rw_core::Result<CustomCursor> create_cursor(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                              std::uint32_t height, std::uint32_t hot_x, std::uint32_t hot_y) override;
  void set_cursor(const CustomCursor& cursor) override;
  void set_default_cursor() override;
  void set_cursor_visible(bool visible) override;
  rw_core::Status set_cursor_grab(CursorGrab grab) override;
  rw_core::Status set_cursor_position(PhysicalPosition position) override;
  rw_core::Result<NativeWindow> native_window() const override;

  SDL_Window* sdl() const { return window_; }
  // The scale factor last reported to the handler: the loop compares it with
  // the current one to announce changes.
  double& reported_scale() { return reported_scale_; }

 private:
  SdlWindow(std::shared_ptr<LoopShared> shared, SDL_Window* window);

  std::shared_ptr<LoopShared> shared_;
  SDL_Window* window_;
  WindowId id_;
  double reported_scale_ = 1.0;
  std::optional<CustomCursor> cursor_;  // kept alive while shown
  // Without a window manager to ask, full screen is a borderless window laid
  // over the display; this is where and how it stood before.
  struct WindowedPlace {
    int x, y, width, height;
    bool bordered;
  };
  std::optional<WindowedPlace> emulated_fullscreen_;
};

}  // namespace rw_platform::sdl
