#include "rw/render/figures/cloth.hpp"

#include <bit>
#include <cmath>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"
#include "rw/render/environment/wind.hpp"
#include "util/math.hpp"

namespace rw_render::cloth {

namespace {

constexpr std::uint32_t kNoShare = 0xFFFFFFFFu;

// The wind the cloth falls back to before any frame wind: 90 degrees (the
// f32 unit vector along +z) at speed 6.
constexpr std::array<float, 2> kDefaultDirection{-4.371139e-8f, 1.0f};
constexpr float kDefaultSpeed = 6.0f;

}  // namespace

std::atomic<bool> ENABLED{false};
std::atomic<std::uint32_t> GENERATION{0};
std::array<std::atomic<std::uint32_t>, 3> FIGURES{};
std::atomic<std::uint32_t> SIMPLIFY{kNoShare};
FrameWindSlot FRAME_WIND;

std::optional<FrameWind> FrameWindSlot::get() const {
  std::lock_guard guard(lock_);
  return wind_;
}

void FrameWindSlot::set(const FrameWind& wind) {
  std::lock_guard guard(lock_);
  wind_ = wind;
}

bool enabled() { return ENABLED.load(); }

void set_enabled(bool on) {
  if (ENABLED.exchange(on) != on) GENERATION.fetch_add(1);
}

std::uint32_t generation() { return GENERATION.load(); }

std::array<std::uint32_t, 3> figure_counts() {
  return {FIGURES[0].load(std::memory_order_relaxed), FIGURES[1].load(std::memory_order_relaxed),
          FIGURES[2].load(std::memory_order_relaxed)};
}

void set_simplify_share(std::optional<float> share) {
  SIMPLIFY.store(share ? std::bit_cast<std::uint32_t>(*share) : kNoShare);
}

float simplify_share() {
  const float share = std::bit_cast<float>(SIMPLIFY.load());
  // The all-ones pattern is a NaN; any NaN is no share.
  if (std::isnan(share)) return rw_config::f32(rw_config::keys::render::cloth_simplify_screen_share);
  return share;
}

void set_frame_wind(std::array<float, 4> wind, std::array<float, 2> origin, float gust) {
  for (float v : wind)
    if (!std::isfinite(v)) return;
  if (!std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(gust)) return;
  FRAME_WIND.set(FrameWind{wind, origin, util::clamp01(gust)});
}

std::array<float, 3> wind_push(std::array<float, 3> position, float time) {
  // The frame wind is copied out under its lock; the fallback takes the wind
  // model's lock afterwards, never both at once.
  std::optional<FrameWind> frame = FRAME_WIND.get();
  if (!frame) {
    const wind::FrameWind w = wind::frame_wind(kDefaultDirection, kDefaultSpeed);
    frame = FrameWind{{w.dir[0], w.dir[1], w.sway, w.speed}, {0.0f, 0.0f}, w.gustiness};
  }
  const float dir_x = frame->wind[0];
  const float dir_z = frame->wind[1];
  const float speed = frame->wind[3];

  float g = 0.0f;
  const float dx = position[0] - frame->origin[0];
  const float dz = position[2] - frame->origin[1];
  if (std::isfinite(dx) && std::isfinite(dz)) {
    const float x = dx / 14.0f;
    const float z = dz / 14.0f;
    const float t = std::isfinite(time) ? std::fmax(time, 0.0f) / 3.2f : 0.0f;
    const float s1 = wind::octave(x, z, t);
    const float s2 = wind::octave((x + 0.31f) * 2.1f, (z + 0.63f) * 2.1f, (t + 0.17f) * 2.1f);
    g = util::clampf((0.65f * s1 + 0.35f * s2) * 2.05f, 0.35f, 1.9f) - 1.0f;
  }
  const float k = speed * (1.0f + std::fmin(std::fmax(frame->gust, 0.0f), 1.0f) * g) * 0.25f;
  return {dir_x * k, 0.0f, dir_z * k};
}

}  // namespace rw_render::cloth
