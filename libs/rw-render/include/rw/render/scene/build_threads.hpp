// The worker thread count of all scene-building work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace rw_render::live {

// EMBERLANE_SCENE_THREADS (a decimal number, blanks around it and one
// leading "+" allowed) clamped to 1..16; unset or not a number gives the
// machine's available parallelism capped at 6, or 1 when it cannot be told.
std::size_t scene_build_threads();
// The same rule on a parsed setting and a core count (0: unknown).
std::size_t scene_build_threads_of(std::optional<std::uint64_t> setting, unsigned cores);

}  // namespace rw_render::live
