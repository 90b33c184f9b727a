#include "play/bounded.hpp"

#include <array>
#include <string_view>

#include "spine/args.hpp"

namespace emberlane::play {

bool bounded_requested(const args::Args& args) {
  static constexpr std::array<std::string_view, 15> kCaptureOptions = {
      "frames",          "steps",          "tick",        "out",         "metadata",
      "run-dir",         "object-mesh",    "object-texture", "figure-mesh", "figure-skin",
      "figure-skeleton", "figure-animation", "figure-texture", "terrain-texture", "texture-root",
  };
  for (auto name : kCaptureOptions)
    if (args.value(name)) return true;
  return args.flag("headless") || args.flag("placeholder");
}

}  // namespace emberlane::play
