// The contact map: an 8-bit darkening texture over the whole map, four
// texels to a 1.4-unit cell, in which every object footprint leaves a soft
// dark patch on the ground. 0 is no darkening; the darkest value is 115.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rw_render::walk {

// One object footprint on the ground plane, world units in the map frame.
struct ContactPatch {
  std::uint32_t shape = 0;  // 0 box, 1 disc, 2 or more soft disc
  float x = 0;
  float y = 0;
  float a = 0;     // box: half width along x; discs: radius
  float b = 0;     // box: half depth along y
  float fade = 0;  // width of the fading rim outside a box or disc
};

inline constexpr float kContactTexel = 0.35f;
inline constexpr std::uint8_t kContactFull = 115;

// The contact map of a grid with `edge` points a side: (4 × edge)² bytes,
// row-major with rows along y; empty when edge is 0. Patches whose fade is
// not a finite number above 0 leave no mark; overlaps keep the darker value.
std::vector<std::uint8_t> contact_map(std::size_t edge, std::span<const ContactPatch> patches);

}  // namespace rw_render::walk
