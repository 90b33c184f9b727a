#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "host/font_support.hpp"
#include "rw-render/src/pending/trails.hpp"
#include "rw/render/camera/view.hpp"
#include "rw/render/host/marks.hpp"
#include "rw/render/host/overlay.hpp"

namespace {

using namespace rw_render::marks;
using rw_render::camera::HeightGrid;
using rw_render::camera::View;
using rw_render::math::Vec3;

// Looking along +y from `eye`, x to the right, z up.
View level_view(Vec3 eye) { return View{eye, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}; }

std::uint32_t px(const Overlay& o, std::uint32_t x, std::uint32_t y) {
  std::uint32_t v;
  std::memcpy(&v, &o.pixels()[(std::size_t(y) * o.width() + x) * 4], 4);
  return v;
}

bool blank_near(const Overlay& o, float x, float y, int r) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const int xx = int(std::lround(x)) + dx, yy = int(std::lround(y)) + dy;
      if (xx >= 0 && yy >= 0 && xx < int(o.width()) && yy < int(o.height()) && px(o, xx, yy) != 0) return false;
    }
  return true;
}

const HeightGrid kFlat{};

TEST(Marks, RingBehindTheCameraIsCutAtTheNearPlane) {
  // A ring around the eye's foot: only its far part lies in front of the
  // near plane (0.5); the two cut ends are the ring's widest screen points.
  const View view = level_view({0, 0, 0.06f});
  const std::uint32_t w = 4000, h = 500;
  Overlay o(w, h);
  Marks m;
  m.circles.push_back({0.0f, 0.35f, 0.3f, Side::Own, false});
  m.draw(view, kFlat, o, nullptr);
  ASSERT_FALSE(o.dirty().empty());

  // The cut point of the last visible segment on the right, by the ring's
  // own sampling.
  const auto point = [](int i) {
    const float a = static_cast<float>(i) / 40.0f * 6.2831855f;
    return Vec3{0.3f * std::cos(a), 0.35f + 0.3f * std::sin(a), 0.05f};
  };
  int first_visible = 0;
  while (point(first_visible).y < 0.5f) ++first_visible;
  const Vec3 a = point(first_visible), b = point(first_visible - 1);
  const float s = (a.y - 0.5f) / (a.y - b.y);
  const auto cut = view.project(a + (b - a) * s, w, h);
  ASSERT_TRUE(cut);
  std::uint32_t right = 0;
  for (const Box& d : o.dirty()) right = std::max(right, d.x1);
  const float hw = 0.9f;  // half of 1.8 at scale 1
  EXPECT_EQ(right, std::uint32_t(std::ceil(cut->first + hw)) + 1);
}

TEST(Marks, OccludersHideRingPointsBehindThem) {
  const View view = level_view({0, 0, 2});
  const std::uint32_t w = 800, h = 600;
  Marks m;
  m.circles.push_back({0.0f, 20.0f, 6.0f, Side::Hostile, false});
  Occluder tower;
  tower.radii.fill(2.0f);
  tower.base = {0, 10, 0};
  tower.height = 10;
  m.occluders.push_back(tower);
  const auto far_point = view.project({0, 26, 0.05f}, w, h);
  const auto side_point = view.project({6, 20, 0.05f}, w, h);
  ASSERT_TRUE(far_point && side_point);

  Overlay hidden(w, h);
  m.draw(view, kFlat, hidden, nullptr);
  EXPECT_TRUE(blank_near(hidden, far_point->first, far_point->second, 2));
  EXPECT_FALSE(blank_near(hidden, side_point->first, side_point->second, 2));

  m.occluders[0].height = 0;  // a flat occluder hides nothing
  Overlay open(w, h);
  m.draw(view, kFlat, open, nullptr);
  EXPECT_FALSE(blank_near(open, far_point->first, far_point->second, 2));

  // A tower behind the ring hides nothing either.
  m.occluders[0].height = 10;
  m.occluders[0].base = {0, 40, 0};
  Overlay behind(w, h);
  m.draw(view, kFlat, behind, nullptr);
  EXPECT_FALSE(blank_near(behind, far_point->first, far_point->second, 2));
}

TEST(Marks, HiddenByTolerance) {
  ScreenOccluder o;
  o.cx = 100;
  o.ymin = 40;
  o.ymax = 80;
  o.depth = 10;
  o.bands.fill({40, 80, 5});
  const std::vector<ScreenOccluder> list{o};
  EXPECT_TRUE(hidden_by(list, 10.06f, 106, 81));
  EXPECT_FALSE(hidden_by(list, 10.04f, 100, 60));  // not behind by more than 0.05
  EXPECT_FALSE(hidden_by(list, 20, 106.5f, 60));
  EXPECT_FALSE(hidden_by(list, 20, 100, 81.5f));
}

TEST(Marks, BarModesAndEmptiness) {
  Marks m;
  m.occluders.push_back({});
  m.scene_rings.push_back({});
  EXPECT_TRUE(m.is_empty());
  m.bars.push_back({0, 10, 0, 1.0f, 0.7f, Side::Own, false});
  m.bar_mode = 1;
  EXPECT_TRUE(m.is_empty());
  m.bars[0].fraction = 0.99f;
  EXPECT_FALSE(m.is_empty());
  m.bar_mode = 2;
  EXPECT_TRUE(m.is_empty());
  m.bars_revealed = true;
  EXPECT_FALSE(m.is_empty());
  m.bar_mode = 0;
  m.bars_revealed = false;
  EXPECT_FALSE(m.is_empty());
  Marks text;
  text.face_texts.push_back({"A", 0, 0, 0, 0, {}});
  EXPECT_FALSE(text.is_empty());  // even without a font to draw it
  Marks drag;
  drag.drag_box = DragBox{};
  EXPECT_FALSE(drag.is_empty());
}

// The dirty rectangle of the left frame edge: (x0 − 1, y0, 1, t).
Box bar_left_edge(const Bar& bar, std::uint32_t w, std::uint32_t h, std::vector<std::uint32_t>* centre = nullptr) {
  Overlay o(w, h);
  Marks m;
  m.bars.push_back(bar);
  m.draw(level_view({0, 0, 0}), kFlat, o, nullptr);
  EXPECT_GE(o.dirty().size(), 3u);
  if (centre != nullptr) centre->push_back(px(o, w / 2, h / 2 - 3));
  return o.dirty().at(2);
}

TEST(Marks, BarGeometryAndColours) {
  // A bar 10 units ahead on the view axis: centred at (w/2, h/2).
  Bar bar{0, 10, 0, 0.0f, std::numeric_limits<float>::quiet_NaN(), Side::Own, false};
  Box edge = bar_left_edge(bar, 800, 600);  // the side offset does not project: 20 pixels
  EXPECT_EQ(edge.x0, 400u - 20u - 1u);
  EXPECT_EQ(edge.y1 - edge.y0, 4u);  // 0.2 · 20 rounded
  bar.half_width = 1000.0f;          // wider than 60 · scale
  edge = bar_left_edge(bar, 800, 1080);
  EXPECT_EQ(edge.x0, 400u - 120u - 1u);
  EXPECT_EQ(edge.y1 - edge.y0, 24u);  // scale 2
  edge = bar_left_edge(bar, 800, 500);
  EXPECT_EQ(edge.y1 - edge.y0, 12u);  // scale stays 1 below 540
  bar.half_width = 0.0f;              // at least 6 · scale
  edge = bar_left_edge(bar, 800, 500);
  EXPECT_EQ(edge.x0, 400u - 6u - 1u);

  std::vector<std::uint32_t> centre;
  bar.half_width = 1.0f;
  bar.fraction = 1.0f;
  bar_left_edge(bar, 800, 600, &centre);
  bar.fraction = 0.0f;
  bar_left_edge(bar, 800, 600, &centre);
  EXPECT_EQ(centre[0], 0xFF80C082u);  // (130, 192, 128)
  const auto p = [](std::uint32_t x, std::uint32_t y) { return (x * y * 257 + 257) >> 16; };
  const std::uint32_t grey = std::min<std::uint32_t>(255, p(48, 180) + p(p(10, 200), 75));
  EXPECT_EQ(centre[1] & 0xFF, grey);
}

TEST(Marks, RingWidthFollowsScale) {
  for (const auto& [h, hw] : {std::pair{1080u, 1.8f}, std::pair{500u, 0.9f}}) {
    Overlay o(1000, h);
    Marks m;
    m.circles.push_back({0.0f, 20.0f, 3.0f, Side::Own, false});
    m.draw(level_view({0, 0, 2}), kFlat, o, nullptr);
    float right = 0.0f;
    for (int i = 0; i <= 40; ++i) {
      const float a = static_cast<float>(i) / 40.0f * 6.2831855f;
      const auto s = level_view({0, 0, 2}).project({3.0f * std::cos(a), 20.0f + 3.0f * std::sin(a), 0.05f}, 1000, h);
      right = std::max(right, s->first);
    }
    std::uint32_t x1 = 0;
    for (const Box& d : o.dirty()) x1 = std::max(x1, d.x1);
    EXPECT_EQ(x1, std::uint32_t(std::ceil(right + hw)) + 1) << h;
  }
}

TEST(Marks, FaceTextsFadeInTheSecondHalf) {
  const auto font = rw_render::testing::block_font();
  const View view = level_view({0, 0, 0});
  for (const auto& [age, alpha] : {std::pair{0.5f, 200u}, std::pair{0.2f, 200u}, std::pair{1.0f, 0u}}) {
    Overlay o(200, 100);
    Marks m;
    m.face_texts.push_back({"A", 0, 10, -1.6f * age, age, {255, 0, 0}});
    m.draw(view, kFlat, o, &font);
    ASSERT_EQ(o.dirty().size(), 1u);
    // The text is centred on the screen centre: left = round(98.5) = 99 (halves away), top 49.
    const std::uint32_t red = (std::uint32_t{255} * alpha * 257 + 257) >> 16;
    EXPECT_EQ(px(o, 99, 49), alpha ? (alpha << 24 | red) : 0u) << age;
  }
  Overlay none(200, 100);
  Marks m;
  m.face_texts.push_back({"A", 0, 10, 0, 0, {255, 0, 0}});
  m.draw(view, kFlat, none, nullptr);
  EXPECT_TRUE(none.dirty().empty());
}

TEST(Marks, DragBoxInAnyCornerOrder) {
  std::vector<std::uint8_t> first;
  for (const DragBox& d : {DragBox{10, 20, 50, 60}, DragBox{50, 60, 10, 20}, DragBox{50, 20, 10, 60},
                           DragBox{10, 60, 50, 20}}) {
    Overlay o(100, 100);
    Marks m;
    m.drag_box = d;
    m.draw(level_view({0, 0, 0}), kFlat, o, nullptr);
    if (first.empty()) first = o.pixels();
    EXPECT_EQ(o.pixels(), first);
  }
  EXPECT_NE(first[(30 * 100 + 30) * 4 + 3], 0);
  EXPECT_EQ(first[(70 * 100 + 70) * 4 + 3], 0);
}

TEST(Marks, CellsTrailsAndTimes) {
  int calls = 0;
  rw_render::pending::replace_trail_drawing([&](const std::vector<rw_render::trails::Trail>& t, Overlay&) {
    calls += 1;
    EXPECT_EQ(t.size(), 1u);
  });
  Marks m;
  m.trails.push_back({});
  m.cells.push_back({0, 10, 0.7f, Side::Object});
  Overlay o(400, 300);
  const PhaseTimes times = m.draw_timed(level_view({0, 0, 2}), kFlat, o, nullptr);
  rw_render::pending::replace_trail_drawing({});
  EXPECT_EQ(calls, 1);
  for (const double t : times) EXPECT_GE(t, 0.0);
  const auto centre = level_view({0, 0, 2}).project({0, 10, 0.05f}, 400, 300);
  const std::uint32_t c = px(o, std::uint32_t(centre->first), std::uint32_t(centre->second));
  EXPECT_EQ(c >> 24, 96u);
  EXPECT_EQ(c & 0xFF, (99u * 96 * 257 + 257) >> 16);
}

TEST(Marks, TintsAndSceneRings) {
  EXPECT_EQ(sample_tint({}, 0.3f), 0u);
  EXPECT_EQ(sample_tint({{0x11223344, 0.5f}}, 9.0f), 0x11223344u);
  const std::vector<TintStop> two{{0xFF000000, 0.0f}, {0xFF0000FF, 1.0f}};
  EXPECT_EQ(sample_tint(two, -1.0f), 0xFF000000u);
  EXPECT_EQ(sample_tint(two, 2.0f), 0xFF0000FFu);
  EXPECT_EQ(sample_tint(two, 0.5f), 0xFF000080u);  // 127.5 rounds away from zero
  EXPECT_EQ(sample_tint({{0, 0.0f}, {0x000000FF, 0.5f}, {0x000000FF, 0.5f}, {0, 1.0f}}, 0.75f), 0x00000080u);

  Marks m;
  m.scene_rings.push_back({1, 2, 3, 0.25f, 4, Side::Own, true});
  m.scene_rings.push_back({0, 0, 0, 0, 1, Side::Neutral, false});
  const auto rings = m.ground_rings();
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0], (rw_render::trails::GroundRing{1, 2, 3, 4, {30, 255, 29, 179}, 0.25f}));
  EXPECT_EQ(rings[1].colour, (std::array<std::uint8_t, 4>{206, 190, 122, 179}));
  EXPECT_EQ(ring_colour(Side::Monument), 33u | 103u << 8 | 198u << 16);
  EXPECT_EQ(cell_colour(Side::HostileMonument), 212u | 112u << 8 | 104u << 16);
}

}  // namespace
