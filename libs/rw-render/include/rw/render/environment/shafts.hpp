// The sun's glare and lens flares: the glare atlas of the halo and flare
// pictures.
#pragma once

#include <optional>

#include "rw/render/scene/texture.hpp"

namespace rw_render::shafts {

// "glare_atlas", 512 × 256: the halo (left) and the flare (right), each
// scaled to 256 × 256 by nearest texel; an absent, empty or short picture
// gives a transparent black tile. None when both are absent.
std::optional<scene::TextureData> glare_atlas(const std::optional<scene::TextureData>& halo,
                                              const std::optional<scene::TextureData>& flare);

}  // namespace rw_render::shafts
