// The terrain mesh made from a map's height field, and the process-wide
// ground sampling options the renderer reads every frame.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "rw/core/result.hpp"
#include "rw/render/scene/mesh.hpp"

namespace rw_render::terrain {

// The terrain mesh "terrain NxN" of an edge × edge height grid (raw heights,
// row-major): vertices in the render frame (second axis up) at
// (c × cell_size, raw × height_unit, r × cell_size), a raw 0 sinking to
// −4.0; normals by central differences; two triangles per cell split the way
// the height queries of the views split them; one range on material 0.
rw_core::Result<scene::Mesh> terrain_mesh_from_height_field(std::uint16_t edge, std::span<const std::uint16_t> heights,
                                                            float cell_size, float height_unit);

inline constexpr std::uint16_t kMaxTerrainEdge = 1024;

struct GroundOptions {
  bool sharp = false;     // sharp ground mipmaps instead of the engine's bias
  bool triplanar = true;  // slope-aware triplanar ground sampling

  // Words split at spaces, commas and semicolons, any letter case: "sharp";
  // "stock"/"engine"; "on"/"slope"/"triplanar"; "off"/"flat"/"planar".
  // Other words are ignored, a later word wins.
  static GroundOptions parse(std::string_view text);

  bool operator==(const GroundOptions&) const = default;
};

// The process-wide options: those last set, or else `EMBERLANE_GROUND` read
// once and kept.
GroundOptions ground_options();
void set_ground_options(bool sharp, bool triplanar);
// The slope band of the triplanar sampling: low and high normal-y bounds.
std::pair<float, float> ground_band();

}  // namespace rw_render::terrain
