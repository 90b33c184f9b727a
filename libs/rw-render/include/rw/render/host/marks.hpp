// World marks: everything a match marks on screen at a place in the world
// (selection and hover rings, chests, plan cells, health bars, floating
// texts, the drag box, order trails), projected through the camera view and
// drawn into the frame's overlay, with ring parts behind buildings or behind
// the near plane left out. No GPU header here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rw/render/effects/trails.hpp"
#include "rw/render/scene/math.hpp"

// trails.hpp declares View, HeightGrid, FontAtlas and Overlay.
namespace rw_render::marks {

enum class Side : std::uint8_t {
  Own = 0,
  OwnBuilding = 1,
  Hostile = 2,
  HostileMonument = 3,
  Object = 4,
  Monument = 5,
  Neutral = 6,
};

// 0xBBGGRR colours of a side.
std::uint32_t ring_colour(Side side);
std::uint32_t cell_colour(Side side);
// A colour gradient stop: RGBA colour (R in the low byte) at a position.
using TintStop = std::pair<std::uint32_t, float>;
// The ground ring tint of a side: one stop at 0.0.
std::vector<TintStop> ground_tint(Side side);

// The gradient's colour at x: stops interpolated per channel.
std::uint32_t sample_tint(const std::vector<TintStop>& stops, float x);

struct Circle {
  float x = 0.0f;
  float y = 0.0f;
  float radius = 0.0f;
  Side side = Side::Own;
  bool hover = false;
};

struct CellMark {
  float x = 0.0f;
  float y = 0.0f;
  float half = 0.0f;
  Side side = Side::Own;
};

struct ChestMark {
  float x = 0.0f;
  float y = 0.0f;
  float size = 0.0f;
  float height = 0.0f;
  bool openable = false;
};

struct Bar {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float fraction = 0.0f;
  float half_width = 0.0f;
  Side side = Side::Own;
  bool flag = false;
};

struct FaceText {
  std::string text;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float age = 0.0f;
  std::array<std::uint8_t, 3> colour{};
};

// Something that may stand in front of a ring: twelve bands from the ground
// up, band k covering heights height·(k/12)² to height·((k+1)/12)².
struct Occluder {
  std::array<float, 12> radii{};
  math::Vec3 base;
  float height = 0.0f;
};

struct ScreenBand {
  float y_top = 0.0f;
  float y_bottom = 0.0f;
  float half_width = 0.0f;
};

struct ScreenOccluder {
  std::array<ScreenBand, 12> bands{};
  float cx = 0.0f;
  float ymin = 0.0f;
  float ymax = 0.0f;
  float depth = 0.0f;
};

struct SceneRing {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float lift = 0.0f;
  float radius = 0.0f;
  Side side = Side::Own;
  bool hovered = false;
};

// The screen rectangle of a drag selection, corners in any order.
struct DragBox {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
};

// Durations in milliseconds: screen occluders, cells, trails, rings, bars,
// texts with the drag box.
using PhaseTimes = std::array<double, 6>;

struct Marks {
  std::vector<SceneRing> scene_rings;
  std::vector<Circle> circles;
  std::vector<CellMark> cells;
  std::vector<Bar> bars;
  std::vector<FaceText> face_texts;
  std::vector<Occluder> occluders;
  std::vector<ChestMark> chests;
  std::vector<trails::Trail> trails;
  std::optional<DragBox> drag_box;
  bool bars_revealed = false;
  std::uint8_t bar_mode = 0;  // 0 every bar; 1 bars below full; 2 every bar while revealed

  void draw(const camera::View& view, const camera::HeightGrid& heights, Overlay& overlay,
            const font::FontAtlas* font) const;
  PhaseTimes draw_timed(const camera::View& view, const camera::HeightGrid& heights, Overlay& overlay,
                        const font::FontAtlas* font) const;
  // Nothing would be drawn (occluders and scene rings do not count).
  bool is_empty() const;
  // The scene rings as ground rings for the effect renderer.
  std::vector<trails::GroundRing> ground_rings() const;
  // Whether the bar mode shows a bar.
  bool shows(const Bar& bar) const;
};

// A screen point at a view depth hidden by one of the occluders.
bool hidden_by(const std::vector<ScreenOccluder>& occluders, float depth, float x, float y);

}  // namespace rw_render::marks
