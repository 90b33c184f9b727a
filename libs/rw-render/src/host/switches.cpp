#include "rw/render/host/switches.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "util/env.hpp"

namespace rw_render::gpu {

namespace {
// "not "0"": false only for exactly "0".
bool not_zero(const char* name) { return !util::env_is(name, "0"); }

std::atomic<bool> g_mirror_half{false};
}  // namespace

std::optional<std::uint64_t> early_submit_bytes() {
  static const std::optional<std::uint64_t> bytes = []() -> std::optional<std::uint64_t> {
    constexpr std::uint64_t kMiB = 1048576;
    const auto text = util::env_text("EMBERLANE_EARLY_SUBMIT_MB");
    const auto v = text ? util::parse_decimal_u64(*text) : std::nullopt;
    if (!v) return 4 * kMiB;
    if (*v == 0) return std::nullopt;
    return *v > UINT64_MAX / kMiB ? UINT64_MAX : *v * kMiB;
  }();
  return bytes;
}

std::uint32_t shadow_side_of(std::uint32_t requested) {
  const std::uint32_t v = std::clamp<std::uint32_t>(requested, 256, 8192);
  std::uint32_t side = 256;
  while (side < v) side *= 2;
  return side;
}

std::uint32_t shadow_map_size() {
  static const std::uint32_t side = [] {
    const auto text = util::env_text("EMBERLANE_SHADOW_SIDE");
    const auto v = text ? util::parse_decimal_u32(rw_core::trim(*text)) : std::nullopt;
    return v ? shadow_side_of(*v) : 4096u;
  }();
  return side;
}

bool shadow_zoom() {
  static const bool on = not_zero("EMBERLANE_SHADOW_ZOOM");
  return on;
}

bool shadow_floor() {
  static const bool on = not_zero("EMBERLANE_SHADOW_FLOOR");
  return on;
}

math::Vec3 floored_direction(math::Vec3 d) {
  constexpr float kFloor = 0.2618f;
  if (!(std::fabs(d.y) < kFloor)) return d;
  const math::Vec3 f{d.x, d.y < 0.0f ? -kFloor : kFloor, d.z};
  const float len = f.length();
  if (!std::isfinite(len) || len <= 1e-12f) return {0, 1, 0};
  return f / len;
}

math::Vec3 shadow_light_direction(math::Vec3 d) { return shadow_floor() ? floored_direction(d) : d; }

bool tree_shadow_enabled() {
  static const bool on = not_zero("EMBERLANE_TREE_SHADOW");
  return on;
}
bool terrain_late() {
  static const bool on = not_zero("EMBERLANE_TERRAIN_LATE");
  return on;
}
bool culling_off() {
  static const bool off = util::env_is("EMBERLANE_CULL", "off");
  return off;
}
bool ground_decals_off() {
  static const bool off = util::env_is("EMBERLANE_DECALS", "off");
  return off;
}
bool decal_order_by_distance() {
  static const bool on = util::env_is("EMBERLANE_DECAL_ORDER", "distance");
  return on;
}
bool mirror_scissor_on() {
  static const bool on = not_zero("EMBERLANE_MIRROR_SCISSOR");
  return on;
}
bool mirror_occlusion_on() {
  static const bool on = util::env_is("EMBERLANE_MIRROR_OCCLUDE", "1");
  return on;
}
bool mirror_log() {
  static const bool on = util::env_is("EMBERLANE_MIRROR_LOG", "1");
  return on;
}
bool no_veil() {
  static const bool on = util::env_present("EMBERLANE_NO_VEIL");
  return on;
}
bool sync_sweep() {
  static const bool on = util::env_present("EMBERLANE_SYNC_SWEEP");
  return on;
}
bool gpu_profile_requested() {
  static const bool on = util::env_is("EMBERLANE_GPU_PROFILE", "1");
  return on;
}
bool layer_spans() {
  static const bool on = util::env_present("EMBERLANE_LAYER_SPANS");
  return on;
}

std::uint32_t ground_taps() {
  static const std::uint32_t taps = [] {
    const auto text = util::env_text("EMBERLANE_GROUND_TAPS");
    const auto v = text ? util::parse_decimal_u32(rw_core::trim(*text)) : std::nullopt;
    return v ? std::clamp<std::uint32_t>(*v, 1, 16) : 16u;
  }();
  return taps;
}

std::uint32_t build_threads() {
  static const std::uint32_t threads = [] {
    const auto text = util::env_text("EMBERLANE_PIPELINE_THREADS");
    if (const auto v = text ? util::parse_decimal_u32(*text) : std::nullopt) return std::max<std::uint32_t>(*v, 1);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1u : std::min(cores, 4u);
  }();
  return threads;
}

std::optional<std::uint64_t> gpu_probe_period() {
  const auto text = util::env_text("EMBERLANE_GPU_PROBE");
  const auto v = text ? util::parse_decimal_u64(rw_core::trim(*text)) : std::nullopt;
  if (!v || *v == 0) return std::nullopt;
  return v;
}

void set_mirror_half(bool on) { g_mirror_half.store(on, std::memory_order_relaxed); }
bool mirror_half() { return g_mirror_half.load(std::memory_order_relaxed); }

}  // namespace rw_render::gpu
