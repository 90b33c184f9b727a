// Small helpers shared by the walking tests.
#pragma once

#include <cstdint>

#include "rw/game/world.hpp"

namespace walk_fixtures {

// Places figure `id` of `owner` at `at` doing `job_code`.
inline rw_game::figure::Figure& place(rw_game::world::World& w, std::uint16_t id, rw_view::vocab::Cell at,
                                      std::uint16_t owner, std::uint16_t job_code) {
  auto& f = w.figures[id];
  f.cell = at;
  f.owner = owner;
  f.job.job = job_code;
  return f;
}

}  // namespace walk_fixtures
