// Ground rings and order trails: the two ground markings the match draws
// each frame besides the effects. The world marks hand their scene rings
// over as GroundRing values and their trails to trails::draw.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace rw_render::camera {
struct View;
struct HeightGrid;
}  // namespace rw_render::camera
namespace rw_render::font {
struct FontAtlas;
}
namespace rw_render::marks {
class Overlay;
}

namespace rw_render::trails {

// One ring laid on the terrain: centre in game coordinates (z up), colour
// RGBA, lifted above the ground by `lift`.
struct GroundRing {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float radius = 0.0f;
  std::array<std::uint8_t, 4> colour{};
  float lift = 0.0f;
  bool operator==(const GroundRing&) const = default;
};

// A waypoint flag of a trail.
struct TrailFlag {
  float x = 0.0f;
  float y = 0.0f;
  std::uint32_t number = 0;
  std::uint8_t kind = 0;
  bool operator==(const TrailFlag&) const = default;
};

// One planned path: its points in game coordinates and its flags.
struct Trail {
  std::vector<std::pair<float, float>> points;
  std::vector<TrailFlag> flags;
  bool operator==(const Trail&) const = default;
};

// Paints the trails into the marks overlay; without a font the flag numbers
// are left out. Never fails.
void draw(const std::vector<Trail>& trails, const camera::View& view, const camera::HeightGrid& heights,
          marks::Overlay& overlay, const font::FontAtlas* font);

}  // namespace rw_render::trails
