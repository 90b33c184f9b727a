#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "host/gpu_fixture.hpp"
#include "rw/render/host/hdr_present.hpp"
#include "rw/render/host/hud.hpp"
#include "rw/render/host/overlay.hpp"
#include "rw/render/host/ui_window.hpp"

namespace {

using namespace rw_render::ui_window;
using rw_gpu::TextureFormat;

using Writes = std::vector<Rect>;

// A picture whose every pixel differs: (x·7, y·11, x + y, 255).
SharedFrame pattern(std::uint32_t w, std::uint32_t h) {
  auto f = std::make_shared<Frame>(Frame{std::vector<std::uint8_t>(std::size_t(w) * h * 4), w, h});
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &f->pixels[(std::size_t(y) * w + x) * 4];
      p[0] = std::uint8_t(x * 7);
      p[1] = std::uint8_t(y * 11);
      p[2] = std::uint8_t(x + y);
      p[3] = 255;
    }
  return f;
}

double to_linear(double c) { return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }

float half_to_float(std::uint16_t h) {
  const int e = (h >> 10) & 0x1F, m = h & 0x3FF;
  const float v = e == 0 ? std::ldexp(float(m), -24) : std::ldexp(float(m | 0x400), e - 25);
  return (h & 0x8000) ? -v : v;
}

class UiPresenterTest : public host_test::GpuContextTest {
 protected:
  struct Target {
    rw_gpu::Texture texture;
    rw_gpu::TextureView view;
    std::uint32_t w, h;
  };

  Target target(std::uint32_t w, std::uint32_t h, TextureFormat f = TextureFormat::Rgba8UnormSrgb) {
    Target t{texture(w, h, f, rw_gpu::TextureUsage::RenderAttachment | rw_gpu::TextureUsage::CopySrc), {}, w, h};
    t.view = t.texture.create_view();
    clear(t);
    return t;
  }

  void clear(const Target& t) {
    auto encoder = device_.create_command_encoder("test clear");
    rw_gpu::RenderPassColorAttachment c;
    c.view = t.view;
    c.load_op = rw_gpu::LoadOp::Clear;
    c.clear_value = {0, 0, 0, 0};
    auto pass = encoder.begin_render_pass({"test clear", {c}, std::nullopt, std::nullopt});
    pass.end();
    queue_.submit(encoder.finish());
  }

  std::vector<std::uint8_t> read(const Target& t, std::uint32_t bpp = 4) {
    auto bytes = rw_render::gpu::read_texture_packed(device_, queue_, t.texture, t.w, t.h, bpp);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? *bytes : std::vector<std::uint8_t>{};
  }

  UiPresenter presenter(TextureFormat f = TextureFormat::Rgba8UnormSrgb) {
    UiPresenter p = UiPresenter::make(*ctx_, f);
    p.log.enabled = true;
    return p;
  }
};

TEST_F(UiPresenterTest, WholePictureUploadsOnceAndPatchesMove) {
  UiPresenter p = presenter();
  const Target t = target(64, 48);
  const SharedFrame pic = pattern(64, 48);
  ASSERT_TRUE(p.present_shared(pic, nullptr, t.view).ok());
  EXPECT_EQ(p.log.writes, (Writes{{0, 0, 64, 48}}));
  EXPECT_EQ(read(t), pic->pixels);  // top row first, exact through the sRGB round trip

  p.log.clear();
  ASSERT_TRUE(p.present_shared(pic, nullptr, t.view).ok());
  EXPECT_TRUE(p.log.writes.empty());  // the same handle costs nothing

  FramePatch patch{std::vector<std::uint8_t>(32 * 32 * 4, 0xFF), 32, 32, 5, 6};
  ASSERT_TRUE(p.present_shared(pic, &patch, t.view).ok());
  patch.x = 6;
  p.log.clear();
  ASSERT_TRUE(p.present_shared(pic, &patch, t.view).ok());
  EXPECT_EQ(p.log.writes, (Writes{{5, 6, 32, 32}, {6, 6, 32, 32}}));
  const auto out = read(t);
  EXPECT_EQ(out[(6 * 64 + 5) * 4], pic->pixels[(6 * 64 + 5) * 4]);  // restored
  EXPECT_EQ(out[(6 * 64 + 6) * 4], 0xFF);
  EXPECT_EQ(out[(37 * 64 + 37) * 4 + 1], 0xFF);

  p.log.clear();
  ASSERT_TRUE(p.present_shared(pic, nullptr, t.view).ok());
  EXPECT_EQ(p.log.writes, (Writes{{6, 6, 32, 32}}));
  EXPECT_EQ(read(t), pic->pixels);
  patch.x = 40;  // does not fit: not drawn
  p.log.clear();
  ASSERT_TRUE(p.present_shared(pic, &patch, t.view).ok());
  EXPECT_TRUE(p.log.writes.empty());
  EXPECT_EQ(read(t), pic->pixels);
}

TEST_F(UiPresenterTest, WholePictureErrors) {
  UiPresenter p = presenter();
  const Target t = target(4, 4);
  EXPECT_EQ(p.draw(t.view, p.plain_pipeline, rw_gpu::LoadOp::Clear).error(),
            rw_core::Error(rw_core::ErrorKind::Internal, "the UI frame was not uploaded"));
  const auto empty = std::make_shared<Frame>(Frame{{}, 0, 100});
  EXPECT_EQ(p.present_shared(empty, nullptr, t.view).error(),
            rw_core::Error(rw_core::ErrorKind::Schema, "a presented frame needs a non-zero size"));
  const auto shrt = std::make_shared<Frame>(Frame{std::vector<std::uint8_t>(60), 4, 4});
  EXPECT_EQ(p.present_shared(shrt, nullptr, t.view).error(),
            rw_core::Error(rw_core::ErrorKind::Schema, "the presented frame is 4x4 needing 64 bytes, but holds 60"));
  EXPECT_EQ(p.upload(Frame{{}, 0xFFFFFFFF, 0xFFFFFFFF}).error(),
            rw_core::Error(rw_core::ErrorKind::Limit, "the presented frame has no representable byte size"));
  HudLayer bad{{}, shrt, 1, 0};
  EXPECT_EQ(p.present_layers_over(&bad, nullptr, nullptr, t.view, 4, 4).error(),
            rw_core::Error(rw_core::ErrorKind::Schema, "the HUD layer is not a whole RGBA8 picture"));
  EXPECT_TRUE(p.log.writes.empty());
}

TEST_F(UiPresenterTest, OtherTargetFormats) {
  const SharedFrame pic = pattern(16, 8);
  {
    UiPresenter p = presenter(TextureFormat::Bgra8UnormSrgb);
    const Target t = target(16, 8, TextureFormat::Bgra8UnormSrgb);
    ASSERT_TRUE(p.present_shared(pic, nullptr, t.view).ok());
    const auto out = read(t);
    for (std::size_t i = 0; i < out.size(); i += 4) {
      EXPECT_EQ(out[i], pic->pixels[i + 2]);
      EXPECT_EQ(out[i + 2], pic->pixels[i]);
    }
  }
  UiPresenter p = presenter(TextureFormat::Rgba16Float);
  const Target t = target(16, 8, TextureFormat::Rgba16Float);
  ASSERT_TRUE(p.present_shared(pic, nullptr, t.view).ok());
  const auto out = read(t, 8);
  for (std::size_t i = 0; i < pic->pixels.size(); ++i) {
    std::uint16_t h;
    std::memcpy(&h, &out[i * 2], 2);
    const double want = (i % 4 == 3) ? 1.0 : to_linear(pic->pixels[i] / 255.0);
    EXPECT_NEAR(half_to_float(h), want, 0.002 + want * 0.002) << i;
  }
}

TEST_F(UiPresenterTest, HudUploadsOnlyItsDamage) {
  UiPresenter p = presenter();
  const Target t = target(64, 32);
  HudLayer hud{{}, pattern(64, 32), 1, 0};
  ASSERT_TRUE(p.present_layers_over(&hud, nullptr, nullptr, t.view, 64, 32).ok());
  EXPECT_EQ(p.log.writes, (Writes{{0, 0, 64, 32}}));
  EXPECT_EQ(p.log.draws, (std::vector<std::string>{"hud"}));
  EXPECT_EQ(read(t), hud.picture->pixels);

  p.log.clear();
  ASSERT_TRUE(p.present_layers_over(&hud, nullptr, nullptr, t.view, 64, 32).ok());
  EXPECT_TRUE(p.log.writes.empty());

  hud.serial = 2;
  hud.damage = {{2, {10, 10, 5, 5}}, {2, {15, 10, 5, 5}}};
  p.log.clear();
  ASSERT_TRUE(p.present_layers_over(&hud, nullptr, nullptr, t.view, 64, 32).ok());
  EXPECT_EQ(p.log.writes, (Writes{{10, 10, 10, 5}}));

  hud.serial = 3;
  for (int i = 0; i < 9; ++i) hud.damage.push_back({3, {i * 7, i * 3, 2, 2}});
  p.log.clear();
  ASSERT_TRUE(p.present_layers_over(&hud, nullptr, nullptr, t.view, 64, 32).ok());
  EXPECT_EQ(p.log.writes, (Writes{{0, 0, 58, 26}}));

  hud.serial = 11;
  hud.floor = 10;  // the history no longer reaches the presenter's serial
  p.log.clear();
  ASSERT_TRUE(p.present_layers_over(&hud, nullptr, nullptr, t.view, 64, 32).ok());
  EXPECT_EQ(p.log.writes, (Writes{{0, 0, 64, 32}}));
}

TEST_F(UiPresenterTest, MarksUploadWhatChanged) {
  UiPresenter p = presenter();
  const Target t = target(40, 30);
  const SharedFrame kept = pattern(40, 30);
  {
    const MarksLayer shared = MarksLayer::covering_shared(kept);
    ASSERT_TRUE(p.present_layers_over(nullptr, &shared, nullptr, t.view, 40, 30).ok());
    p.log.clear();
    ASSERT_TRUE(p.present_layers_over(nullptr, &shared, nullptr, t.view, 40, 30).ok());
    EXPECT_TRUE(p.log.writes.empty());
    EXPECT_EQ(p.log.draws, (std::vector<std::string>{"marks"}));
  }
  {
    const MarksLayer copy = MarksLayer::covering(*kept);
    p.log.clear();
    ASSERT_TRUE(p.present_layers_over(nullptr, &copy, nullptr, t.view, 40, 30).ok());
    ASSERT_TRUE(p.present_layers_over(nullptr, &copy, nullptr, t.view, 40, 30).ok());
    EXPECT_EQ(p.log.writes.size(), 2u);
  }

  UiPresenter q = presenter();
  rw_render::marks::Overlay a(40, 30);
  a.fill_rect(2, 2, 4, 4, 0xFFFFFF, 255);
  const auto layer_a = std::move(a).into_layer();
  ASSERT_TRUE(q.present_layers_over(nullptr, &*layer_a, nullptr, t.view, 40, 30).ok());
  EXPECT_EQ(q.log.writes, (Writes{{0, 0, 40, 30}}));  // a new texture is written whole
  rw_render::marks::Overlay b(40, 30);
  b.fill_rect(20, 20, 3, 3, 0x00FF00, 255);
  const auto layer_b = std::move(b).into_layer();
  q.log.clear();
  clear(t);
  ASSERT_TRUE(q.present_layers_over(nullptr, &*layer_b, nullptr, t.view, 40, 30).ok());
  const std::set<std::tuple<int, int, unsigned, unsigned>> got = [&] {
    std::set<std::tuple<int, int, unsigned, unsigned>> s;
    for (const Rect& r : q.log.writes) s.insert({r.x, r.y, r.w, r.h});
    return s;
  }();
  EXPECT_EQ(got, (std::set<std::tuple<int, int, unsigned, unsigned>>{{2, 2, 4, 4}, {20, 20, 3, 3}}));
  const auto out = read(t);
  EXPECT_EQ(out[(3 * 40 + 3) * 4 + 3], 0);  // the old mark is erased
  EXPECT_EQ(out[(21 * 40 + 21) * 4 + 1], 255);
}

TEST_F(UiPresenterTest, MenuVeilDrawsOneCompositeOrHudThenMenu) {
  UiPresenter p = presenter();
  const Target t = target(32, 16);
  HudLayer hud{{}, pattern(32, 16), 1, 0};
  MenuLayer menu{{}, std::make_shared<Frame>(Frame{std::vector<std::uint8_t>(32 * 16 * 4, 0), 32, 16}), 1, 0,
                 {0, 0, 32, 16}, 128};
  ASSERT_TRUE(p.present_layers_over(&hud, nullptr, &menu, t.view, 32, 16).ok());
  EXPECT_EQ(p.log.draws, (std::vector<std::string>{"composite"}));
  // The veiled HUD: black at alpha 128 blended straight over each pixel.
  const auto out = read(t);
  rw_render::hud::Surface s = rw_render::hud::Surface::make(1, 1).value();
  std::memcpy(s.pixels.data(), &hud.picture->pixels[(5 * 32 + 9) * 4], 4);
  s.blend(0, 0, 128u << 24);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[(5 * 32 + 9) * 4 + c], s.pixels[c], 1) << c;

  menu.dim = 0;
  p.log.clear();
  ASSERT_TRUE(p.present_layers_over(&hud, nullptr, &menu, t.view, 32, 16).ok());
  EXPECT_EQ(p.log.draws, (std::vector<std::string>{"hud", "menu"}));

  // A menu of another size than the target: the HUD goes through the veil
  // pipeline and the menu is not drawn.
  menu.dim = 200;
  menu.picture = std::make_shared<Frame>(Frame{std::vector<std::uint8_t>(8 * 8 * 4, 0), 8, 8});
  p.log.clear();
  ASSERT_TRUE(p.present_layers_over(&hud, nullptr, &menu, t.view, 32, 16).ok());
  EXPECT_EQ(p.log.draws, (std::vector<std::string>{"hud_dim"}));
  ASSERT_TRUE(p.present_layers_over(&hud, nullptr, nullptr, t.view, 32, 16).ok());
  EXPECT_FALSE(p.menu_slot);  // released without a menu
}

// fs_menu against the surface's arithmetic over many texel pairs and veils.
TEST_F(UiPresenterTest, MenuCompositeAgreesWithTheSurfaceToOneStep) {
  const std::uint32_t n = 256;
  auto hud = std::make_shared<Frame>(Frame{std::vector<std::uint8_t>(n * n * 4), n, n});
  auto menu = std::make_shared<Frame>(Frame{std::vector<std::uint8_t>(n * n * 4), n, n});
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return std::uint8_t(seed >> 24);
  };
  for (std::size_t i = 0; i < std::size_t(n) * n; ++i) {
    for (int c = 0; c < 4; ++c) {
      hud->pixels[i * 4 + c] = next();
      menu->pixels[i * 4 + c] = next();
    }
    if (i % 5 == 0) menu->pixels[i * 4 + 3] = 0;
    if (i % 7 == 0) menu->pixels[i * 4 + 3] = 255;
    if (i % 11 == 0) hud->pixels[i * 4 + 3] = 255;
  }
  for (const std::uint8_t dim : {1, 77, 128, 254, 255}) {
    UiPresenter p = presenter();
    const Target t = target(n, n);
    HudLayer h{{}, hud, 1, 0};
    MenuLayer m{{}, menu, 1, 0, {0, 0, n, n}, dim};
    ASSERT_TRUE(p.present_layers_over(&h, nullptr, &m, t.view, n, n).ok());
    ASSERT_EQ(p.log.draws, (std::vector<std::string>{"composite"}));
    const auto out = read(t);
    int worst = 0;
    for (std::size_t i = 0; i < std::size_t(n) * n; ++i) {
      rw_render::hud::Surface s = rw_render::hud::Surface::make(1, 1).value();
      std::memcpy(s.pixels.data(), &hud->pixels[i * 4], 4);
      s.blend(0, 0, std::uint32_t{dim} << 24);
      std::uint32_t mc;
      std::memcpy(&mc, &menu->pixels[i * 4], 4);
      s.blend_premultiplied(0, 0, mc);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(out[i * 4 + c]) - int(s.pixels[c])));
      // Alpha leaves the shader as 1 − keep_linear(1 − a).
      const double a = s.pixels[3] / 255.0;
      const double want = 255.0 * (1.0 - to_linear(0.5 * (1.0 - a)) / to_linear(0.5));
      worst = std::max(worst, int(std::ceil(std::abs(out[i * 4 + 3] - want) - 0.5)));
    }
    EXPECT_LE(worst, 1) << "dim " << int(dim);
  }
}

TEST_F(UiPresenterTest, TopLayerDrawsOverTheTarget) {
  UiPresenter p = presenter();
  const Target t = target(16, 16);
  rw_render::marks::Overlay o(16, 16);
  o.fill_rect(0, 0, 16, 4, 0x0000FF, 255);
  const auto layer = std::move(o).into_layer();
  ASSERT_TRUE(p.present_top_over(*layer, t.view, 16, 16).ok());
  EXPECT_EQ(p.log.draws, (std::vector<std::string>{"top"}));
  const auto out = read(t);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[(8 * 16) * 4 + 3], 0);
  p.log.clear();
  ASSERT_TRUE(p.present_top_over(*layer, t.view, 8, 8).ok());  // another size: synced, not drawn
  EXPECT_TRUE(p.log.draws.empty());
}

TEST_F(UiPresenterTest, SpanLineEvery120Frames) {
  setenv("EMBERLANE_LAYER_SPANS", "1", 1);
  UiPresenter p = presenter();
  const Target t = target(8, 8);
  HudLayer hud{{}, pattern(8, 8), 1, 0};
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 130; ++frame)
    ASSERT_TRUE(p.present_layers_over(&hud, nullptr, nullptr, t.view, 8, 8).ok());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.rfind("layer spans (mean of 120 frames): hud_sync ", 0), 0u) << err;
  EXPECT_NE(err.find("copied 0.000533"), std::string::npos) << err;  // 64 texels once in 120 frames
}

}  // namespace
