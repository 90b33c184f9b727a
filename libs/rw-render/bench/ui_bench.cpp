// The 2-D interface pieces:
// - blend_straight_span over every row of a 1920 × 1080 surface with
//   half-transparent colours, against a naive per-pixel float blend of the
//   same pixels;
// - present_layers_over of a 1920 × 1080 HUD whose damage is nine small
//   rectangles, against the same HUD uploaded whole every frame (needs a GPU
//   adapter; without one it reports an error and skips);
// - Overlay::line of a 200-pixel line at opacity 128 and width 6 through the
//   counter buffer, against stamping every disc directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "rw/render/host/gpu.hpp"
#include "rw/render/host/hud.hpp"
#include "rw/render/host/layers.hpp"
#include "rw/render/host/overlay.hpp"
#include "rw/render/host/ui_window.hpp"

namespace {

using namespace rw_render;

constexpr std::uint32_t kW = 1920, kH = 1080;

std::vector<std::uint32_t> half_transparent_row() {
  std::vector<std::uint32_t> row(kW);
  for (std::uint32_t x = 0; x < kW; ++x) row[x] = 0x80000000u | (x * 2654435761u & 0xFFFFFF);
  return row;
}

void BM_BlendStraightSpan(benchmark::State& state) {
  hud::Surface s = hud::Surface::make(kW, kH).value();
  s.fill(0xFF404040);
  const auto row = half_transparent_row();
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < kH; ++y) benchmark::DoNotOptimize(s.blend_straight_span(y, 0, row));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_BlendStraightSpan)->Unit(benchmark::kMillisecond);

// Reference: the same "over" per pixel in floats, channel by channel.
void BM_BlendNaiveFloat(benchmark::State& state) {
  hud::Surface s = hud::Surface::make(kW, kH).value();
  s.fill(0xFF404040);
  const auto row = half_transparent_row();
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < kH; ++y)
      for (std::uint32_t x = 0; x < kW; ++x) {
        std::uint8_t* p = &s.pixels[(std::size_t(y) * kW + x) * 4];
        const std::uint32_t c = row[x];
        const float a = float(c >> 24) / 255.0f;
        for (int k = 0; k < 3; ++k)
          p[k] = static_cast<std::uint8_t>(std::lround(float((c >> (8 * k)) & 0xFF) * a + float(p[k]) * (1.0f - a)));
        p[3] = static_cast<std::uint8_t>(std::lround(255.0f * a + float(p[3]) * (1.0f - a)));
      }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_BlendNaiveFloat)->Unit(benchmark::kMillisecond);

gpu::GpuContext* context() {
  static std::optional<gpu::GpuContext> ctx = [] {
    auto c = gpu::GpuContext::create();
    return c.ok() ? *c : std::nullopt;
  }();
  return ctx ? &*ctx : nullptr;
}

// Frames of a HUD with nine small changed rectangles; whole = true uploads
// the picture whole each frame (the history never reaches the presenter).
void present_hud(benchmark::State& state, bool whole) {
  gpu::GpuContext* ctx = context();
  if (ctx == nullptr) {
    state.SkipWithError("no GPU adapter");
    return;
  }
  auto presenter = ui_window::UiPresenter::make(*ctx, rw_gpu::TextureFormat::Rgba8UnormSrgb);
  rw_gpu::TextureDescriptor d;
  d.label = "bench target";
  d.size = {kW, kH, 1};
  d.format = rw_gpu::TextureFormat::Rgba8UnormSrgb;
  d.usage = rw_gpu::TextureUsage::RenderAttachment;
  const auto target = ctx->device.create_texture(d);
  const auto view = target.create_view();
  ui_window::HudLayer hud{{}, std::make_shared<marks::Frame>(marks::Frame{
                                  std::vector<std::uint8_t>(std::size_t(kW) * kH * 4, 0x40), kW, kH}),
                          1, 0};
  (void)presenter.present_layers_over(&hud, nullptr, nullptr, view, kW, kH);
  for (auto _ : state) {
    hud.serial += 1;
    hud.floor = whole ? hud.serial : 0;
    hud.damage.clear();
    for (int i = 0; i < 9; ++i) hud.damage.push_back({hud.serial, {i * 200, i * 110, 40, 24}});
    (void)presenter.present_layers_over(&hud, nullptr, nullptr, view, kW, kH);
    ctx->device.poll(true);
  }
}

void BM_PresentHudNineRects(benchmark::State& state) { present_hud(state, false); }
void BM_PresentHudWhole(benchmark::State& state) { present_hud(state, true); }
BENCHMARK(BM_PresentHudNineRects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PresentHudWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

void line(benchmark::State& state, bool counted) {
  marks::set_counted_lines(counted);
  for (auto _ : state) {
    marks::Overlay o(400, 300);
    o.line(0x3366CC, 128, 100.0f, 50.0f, 260.0f, 170.0f, 6.0f);  // 200 pixels long
    benchmark::DoNotOptimize(o.pixels().data());
  }
  marks::set_counted_lines(true);
}

void BM_LineCounted(benchmark::State& state) { line(state, true); }
void BM_LineDirect(benchmark::State& state) { line(state, false); }
BENCHMARK(BM_LineCounted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineDirect)->Unit(benchmark::kMicrosecond);

}  // namespace
