// The live terrain's blended ground layers and per-cell tables, held by a
// scene. Data only here: the live terrain adds its overlay, light map and the
// rest when it builds the surface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rw/render/scene/texture.hpp"

namespace rw_render::live {

// Layer lists are shared between copies of a scene.
using SharedLayers = std::shared_ptr<const std::vector<scene::TextureData>>;

struct TerrainSurface {
  SharedLayers base_layers;    // first colour stage, one per layer
  SharedLayers second_layers;  // second colour stage
  SharedLayers normal_layers;
  std::uint32_t side = 0;         // cells a side
  std::vector<std::uint8_t> first_mix;   // side × side cells of 4 bytes, row by row
  std::vector<std::uint8_t> second_mix;  // the same for the second stage
};

}  // namespace rw_render::live
