#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "rw/render/host/layers.hpp"

namespace {

using namespace rw_render::ui_window;

SharedFrame picture(std::uint32_t w, std::uint32_t h, std::uint8_t fill = 0) {
  return std::make_shared<Frame>(Frame{std::vector<std::uint8_t>(std::size_t(w) * h * 4, fill), w, h});
}

TEST(HudLayer, UploadRects) {
  HudLayer hud{{{3, {10, 10, 5, 5}}, {4, {15, 10, 5, 5}}, {2, {0, 0, 1, 1}}}, picture(64, 32), 4, 2};
  EXPECT_TRUE(hud.upload_rects(4).empty());
  EXPECT_EQ(hud.upload_rects(2), (std::vector<Rect>{{10, 10, 10, 5}}));
  EXPECT_EQ(hud.upload_rects(3), (std::vector<Rect>{{15, 10, 5, 5}}));
  const std::vector<Rect> all{{0, 0, 64, 32}};
  EXPECT_EQ(hud.upload_rects(std::nullopt), all);
  EXPECT_EQ(hud.upload_rects(1), all);  // below the floor
  EXPECT_EQ(hud.upload_rects(5), all);  // above the serial
  // Clamped to the picture; wholly outside is skipped.
  hud.damage = {{3, {-5, 30, 10, 10}}, {3, {70, 0, 5, 5}}, {3, {-20, 0, 5, 5}}};
  EXPECT_EQ(hud.upload_rects(2), (std::vector<Rect>{{0, 30, 5, 2}}));
  // Nine separate rectangles become one box.
  hud.damage.clear();
  for (int i = 0; i < 9; ++i) hud.damage.push_back({3, {i * 6, i * 3, 2, 2}});
  EXPECT_EQ(hud.upload_rects(2), (std::vector<Rect>{{0, 0, 50, 26}}));
  hud.damage.pop_back();
  EXPECT_EQ(hud.upload_rects(2).size(), 8u);
}

TEST(HudLayer, FrozenCopiesOnlyDamageAndNeverWritesAHeldPicture) {
  HudLayer live{{{5, {1, 0, 2, 1}}}, picture(4, 2, 9), 5, 0};
  SharedFrame store;
  const HudLayer first = live.frozen(std::nullopt, store);  // whole copy into a new store
  EXPECT_EQ(first.picture, store);
  EXPECT_EQ(first.damage, (std::vector<std::pair<std::uint64_t, Rect>>{{5, {0, 0, 4, 2}}}));
  EXPECT_EQ(store->pixels, live.picture->pixels);
  EXPECT_EQ(first.floor, 0u);

  const HudLayer same = live.frozen(5, store);
  EXPECT_TRUE(same.damage.empty());
  EXPECT_EQ(same.picture, live.picture);

  // The render thread still holds `first`: the store is copied before writing.
  live.picture->pixels.assign(32, 7);
  live.serial = 6;
  live.damage.push_back({6, {1, 1, 1, 1}});
  const HudLayer second = live.frozen(5, store);
  EXPECT_NE(second.picture, first.picture);
  EXPECT_EQ(first.picture->pixels, std::vector<std::uint8_t>(32, 9));
  EXPECT_EQ(second.picture->pixels[(4 + 1) * 4], 7);
  EXPECT_EQ(second.picture->pixels[0], 9);
  EXPECT_EQ(second.floor, 5u);
  EXPECT_EQ(second.damage, (std::vector<std::pair<std::uint64_t, Rect>>{{6, {1, 1, 1, 1}}}));
}

TEST(MenuLayer, FrozenBox) {
  MenuLayer menu{{{3, {2, 2, 2, 2}}, {4, {6, 1, 30, 1}}}, picture(10, 6, 1), 4, 1, {1, 1, 5, 4}, 128};
  SharedFrame store;
  const MenuLayer fresh = menu.frozen(std::nullopt, store);
  EXPECT_EQ(fresh.content, (Rect{1, 1, 5, 4}));
  EXPECT_EQ(fresh.dim, 128);
  const MenuLayer newer = menu.frozen(2, store);
  EXPECT_EQ(newer.content, (Rect{2, 1, 8, 3}));  // union clamped to the picture at the end
  EXPECT_EQ(newer.damage.size(), 1u);
  EXPECT_EQ(menu.frozen(4, store).damage.size(), 2u);  // unchanged: a copy
  EXPECT_EQ(menu.frozen(9, store).content, (Rect{0, 0, 10, 6}));
  EXPECT_EQ(menu.changed_box(4), std::nullopt);
}

TEST(MarksLayer, CoveringAndRecycling) {
  const MarksLayer a = MarksLayer::covering(Frame{std::vector<std::uint8_t>(24, 0), 3, 2});
  EXPECT_EQ(a.dirty, (std::vector<Box>{{0, 0, 3, 2}}));
  EXPECT_EQ(a.area, (Rect{0, 0, 3, 2}));
  EXPECT_FALSE(a.shared);
  const SharedFrame kept = picture(3, 2);
  {
    const MarksLayer b = MarksLayer::covering_shared(kept);
    EXPECT_TRUE(b.shared);
    EXPECT_EQ(b.picture, kept);
  }
  EXPECT_EQ(kept.use_count(), 1);  // the producer's handle stays intact
  EXPECT_EQ(kept->pixels.size(), 24u);
  EXPECT_TRUE(whole_rgba(*kept));
  EXPECT_FALSE(whole_rgba(Frame{{}, 0, 100}));
  EXPECT_FALSE(whole_rgba(Frame{std::vector<std::uint8_t>(23), 3, 2}));
}

TEST(LayerSpans, OneLineEvery120Frames) {
  EXPECT_EQ(layer_span_line({240, 120, 12, 1.2, 1'200'000, 0}, 120),
            "layer spans (mean of 120 frames): hud_sync 2.00 marks_sync 1.00 encode 0.10 submit 0.01 ms, copied 10 "
            "kTexels, top 0.00 ms");
  setenv("EMBERLANE_LAYER_SPANS", "", 1);
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 250; ++frame) {
    layer_span_note(4, 1000);
    layer_span_note(6, 5);  // ignored
    layer_span_note(3, 0.5);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  std::size_t lines = 0;
  for (char c : err) lines += c == '\n';
  EXPECT_EQ(lines, 2u);
  EXPECT_NE(err.find("submit 0.50 ms, copied 1 kTexels"), std::string::npos) << err;
}

}  // namespace
