#include "rw/game/step_world.hpp"

namespace rw_game::script_events {
namespace {
thread_local world::World* tls_step_world = nullptr;
}

void set_step_world(world::World& w) noexcept { tls_step_world = &w; }

world::World* step_world() noexcept { return tls_step_world; }

StepGuard::~StepGuard() { tls_step_world = nullptr; }

}  // namespace rw_game::script_events
