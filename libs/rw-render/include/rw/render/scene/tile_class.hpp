// A map cell's climate class for the weather. Data only here: the terrain
// blending module adds how cells are classed.
#pragma once

#include <cstdint>

namespace rw_render::terrain_blend {

enum class TileClass : std::uint8_t { Lava = 0, Snow = 1, Temperate = 2 };

// The value a scene stores for a cell without a class.
inline constexpr std::uint8_t kNoTileClass = 0xFF;

}  // namespace rw_render::terrain_blend
