#include "rw/render/environment/wind_schedule.hpp"

#include <cmath>
#include <mutex>

#include "util/hash.hpp"
#include "util/math.hpp"

namespace rw_render::wind_schedule {

using util::clamp01;
using util::clampf;
using util::smoothstep;

namespace {
std::mutex g_override_lock;
std::optional<Override> g_override;

std::optional<Override> current_override() {
  std::lock_guard lock(g_override_lock);
  return g_override;
}

// The base strength of one 95-second key.
float key_strength(std::uint32_t seed, std::uint32_t key) {
  const float h = unit(((key + 1u) * 0x9E3779B9u) ^ seed);
  return 0.45f + 0.9f * (h * h);
}
}  // namespace

float unit(std::uint32_t v) {
  v = util::hash_steps(v);
  const std::uint32_t u = (v >> 8) ^ (v >> 24);
  return static_cast<float>(u) * 0x1p-24f;
}

void set_override(std::optional<Override> value) {
  if (value && !(std::isfinite(value->strength) && std::isfinite(value->gust))) value.reset();
  std::lock_guard lock(g_override_lock);
  g_override = value;
}

Sample WindSchedule::at(std::uint32_t seed, float t) {
  if (const auto o = current_override()) {
    const float gust = clamp01(o->gust);
    return Sample{clampf(o->strength, 0.0f, 3.0f), gust, 0.35f * gust};
  }
  const float gust = WindSchedule::gust(seed, t);
  const float x = std::fmax(t, 0.0f) / 95.0f;
  const float k = std::floor(x);
  const std::uint32_t key = util::floor_u32(x);
  const float from = key_strength(seed, key);
  const float to = key_strength(seed, key + 1u);
  const float s = smoothstep(clamp01(x - k));
  return Sample{from + (to - from) * s, gust, 0.35f * gust};
}

float WindSchedule::gust(std::uint32_t seed, float t) {
  t = std::fmax(t, 0.0f);
  float start = unit(seed ^ 0xADC4FD42u) * 25.0f;
  std::uint32_t c = 0xDAA66D2Bu;
  for (int i = 0; i < 4096; ++i) {
    const float length = 3.0f + 4.0f * unit(seed ^ (c + 0x61C88647u));
    if (start > t) return 0.0f;
    if (t < start + length) {
      const float p = (t - start) / length;
      return p < 0.33f ? smoothstep(clamp01(p / 0.33f)) : smoothstep(clamp01((1.0f - p) / 0.67f));
    }
    start += length + 25.0f + 45.0f * unit(seed ^ c);
    c += 0xDAA66D2Bu;
  }
  return 0.0f;
}

}  // namespace rw_render::wind_schedule
