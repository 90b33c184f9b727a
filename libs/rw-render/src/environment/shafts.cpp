#include "rw/render/environment/shafts.hpp"

#include <array>
#include <utility>
#include <vector>

#include "rw/render/environment/environment.hpp"

namespace rw_render::shafts {

std::optional<scene::TextureData> glare_atlas(const std::optional<scene::TextureData>& halo,
                                              const std::optional<scene::TextureData>& flare) {
  if (!halo && !flare) return std::nullopt;
  constexpr std::uint32_t tile = 256;
  constexpr std::array<std::uint8_t, 4> clear{0, 0, 0, 0};
  const std::array<std::vector<std::uint8_t>, 2> tiles{environment::square_texels(halo, tile, clear),
                                                       environment::square_texels(flare, tile, clear)};
  return environment::rgba_texture("glare_atlas", 2 * tile, tile, environment::side_by_side(tiles, tile));
}

}  // namespace rw_render::shafts
