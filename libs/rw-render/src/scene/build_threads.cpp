#include "rw/render/scene/build_threads.hpp"

#include <algorithm>
#include <thread>

#include "util/env.hpp"

namespace rw_render::live {

std::size_t scene_build_threads_of(std::optional<std::uint64_t> setting, unsigned cores) {
  if (setting) return static_cast<std::size_t>(std::clamp<std::uint64_t>(*setting, 1, 16));
  if (cores == 0) return 1;
  return std::min<std::size_t>(cores, 6);
}

std::size_t scene_build_threads() {
  return scene_build_threads_of(util::env_decimal("EMBERLANE_SCENE_THREADS"), std::thread::hardware_concurrency());
}

}  // namespace rw_render::live
