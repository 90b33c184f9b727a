// The current world of the calling thread: the world that a step or a script
// pump is running on, through which script callbacks reach it.
#pragma once

#include <optional>
#include <type_traits>

namespace rw_game::world {
struct World;
}

namespace rw_game::script_events {

// Makes `w` the calling thread's current world. Pair it with a `StepGuard`.
void set_step_world(world::World& w) noexcept;

// The calling thread's current world, or null.
world::World* step_world() noexcept;

// Clears the calling thread's current world when it ends, on every way out.
class StepGuard {
 public:
  StepGuard() = default;
  ~StepGuard();
  StepGuard(const StepGuard&) = delete;
  StepGuard& operator=(const StepGuard&) = delete;
};

// f(world) when the calling thread has a current world, else nothing. For a
// callback without a result, true when it ran.
template <typename F>
auto with_current_world(F&& f) {
  using R = std::invoke_result_t<F, world::World&>;
  world::World* w = step_world();
  if constexpr (std::is_void_v<R>) {
    if (w == nullptr) return false;
    f(*w);
    return true;
  } else {
    if (w == nullptr) return std::optional<R>{};
    return std::optional<R>{f(*w)};
  }
}

}  // namespace rw_game::script_events
