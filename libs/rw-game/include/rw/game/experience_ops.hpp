// Operations of the experience module that the world's accessors use.
#pragma once

#include <cstdint>
#include <optional>

namespace rw_game::world {
struct World;
}

namespace rw_game::experience {

// The player's avatar figure, or none.
std::optional<std::uint16_t> avatar_of(const world::World& w, std::uint16_t player);

}  // namespace rw_game::experience
