// The window-manager handles of an SDL window. Kept apart from the rest of
// the back end: the window system's headers that SDL pulls in for them
// define macros (None, Status, Bool) that clash with ordinary names.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace rw_platform::sdl {

struct NativeHandles {
  enum class Kind : std::uint8_t { Unsupported, X11, Wayland };
  Kind kind = Kind::Unsupported;
  void* display = nullptr;
  std::uint64_t x11_window = 0;
  void* wayland_surface = nullptr;
  std::string failure;  // why there are none (Unsupported)
};

NativeHandles native_handles(SDL_Window* window);

// Whether a window manager serves the window's display: true on Wayland and
// on an X display whose root window names a manager that follows the
// desktop's window-state conventions (full screen, maximised).
bool window_manager_present(SDL_Window* window);

}  // namespace rw_platform::sdl
