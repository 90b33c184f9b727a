#include "sdl/native.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace rw_platform::sdl {

NativeHandles native_handles(SDL_Window* window) {
  NativeHandles out;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
    out.failure = SDL_GetError();
    return out;
  }
  switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11:
      out.kind = NativeHandles::Kind::X11;
      out.display = info.info.x11.display;
      out.x11_window = static_cast<std::uint64_t>(info.info.x11.window);
      return out;
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND:
      out.kind = NativeHandles::Kind::Wayland;
      out.display = info.info.wl.display;
      out.wayland_surface = info.info.wl.surface;
      return out;
#endif
    default:
      out.failure = "the window system is neither X11 nor Wayland";
      return out;
  }
}

bool window_manager_present(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &count, &after, &data);
    const bool present = got == Success && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr &&
                         *reinterpret_cast<const ::Window*>(data) != 0;
    if (data != nullptr) XFree(data);
    return present;
  }
#endif
  return true;
}

}  // namespace rw_platform::sdl
