#include "rw/render/host/quality.hpp"

#include <atomic>

#include "rw/render/host/classic.hpp"

namespace rw_render::quality {

namespace {
// Every value is one byte, stored and loaded whole without a lock.
std::atomic<std::uint8_t> g_ao{0};
std::atomic<std::uint8_t> g_bloom{0};
std::atomic<std::uint8_t> g_shadows{2};
std::atomic<std::uint8_t> g_shadow_seen{2};
std::atomic<std::uint8_t> g_mirror_off{0};
std::atomic<std::uint8_t> g_texture_low{0};
std::atomic<std::uint8_t> g_point_lights_off{0};
std::atomic<std::uint8_t> g_foliage_backlight{0};
std::atomic<std::uint8_t> g_object_snow_detail{0};
std::atomic<std::uint8_t> g_ambient{0};
std::atomic<std::uint8_t> g_post_aa{0};
std::atomic<std::uint8_t> g_sharpness{0};
constexpr std::uint8_t kNoOverride = 2;
std::atomic<std::uint8_t> g_light{kNoOverride};

void put(std::atomic<std::uint8_t>& cell, std::uint8_t v) { cell.store(v, std::memory_order_relaxed); }
std::uint8_t get(const std::atomic<std::uint8_t>& cell) { return cell.load(std::memory_order_relaxed); }
}  // namespace

void set_ao(bool on) { put(g_ao, on); }
bool ao() { return get(g_ao) != 0; }
void set_bloom(bool on) { put(g_bloom, on); }
bool bloom() { return get(g_bloom) != 0; }

void set_shadows(std::uint8_t level) { put(g_shadows, level); }
std::uint8_t shadows() {
  const std::uint8_t v = get(g_shadows);
  return v <= 1 ? v : 2;
}
bool point_shadow_blobs() { return get(g_shadows) == 0; }
std::uint8_t exchange_shadow_seen(std::uint8_t current) {
  return g_shadow_seen.exchange(current, std::memory_order_acq_rel);
}

void set_mirror_off(bool off) { put(g_mirror_off, off); }
bool mirror_off() { return get(g_mirror_off) != 0; }
void set_texture_low(bool low) { put(g_texture_low, low); }
float texture_min_lod() { return get(g_texture_low) != 0 ? 1.0f : 0.0f; }
void set_modern_point_lights(bool on) { put(g_point_lights_off, !on); }
bool modern_point_lights() { return get(g_point_lights_off) == 0; }
void set_foliage_backlight(bool on) { put(g_foliage_backlight, on); }
bool foliage_backlight() { return get(g_foliage_backlight) != 0; }
void set_object_snow_detail(bool on) { put(g_object_snow_detail, on); }
bool object_snow_detail() { return get(g_object_snow_detail) != 0; }

void set_ambient(std::uint8_t level) { put(g_ambient, level); }
std::uint8_t ambient() {
  const std::uint8_t v = get(g_ambient);
  return v <= 2 ? v : 0;
}

void set_post_aa(std::uint8_t value) { put(g_post_aa, value); }
std::uint8_t post_aa() { return get(g_post_aa); }
void set_sharpness(std::uint8_t level) { put(g_sharpness, level); }
std::uint8_t sharpness_level() { return get(g_sharpness); }
float sharpness() {
  switch (get(g_sharpness)) {
    case 0: return 0.0f;
    case 1: return 1.0f / 3.0f;
    default: return 2.0f / 3.0f;
  }
}

void set_light_override(std::uint8_t mode) { put(g_light, mode == kNoOverride ? kNoOverride : mode == 0 ? 0 : 1); }
std::uint8_t light_override() { return get(g_light); }
std::optional<lighting::LightingMode> light_override_mode() {
  switch (get(g_light)) {
    case 0: return lighting::LightingMode::Classic;
    case 1: return lighting::LightingMode::Modern;
    default: return std::nullopt;
  }
}

lighting::LightingMode lighting_mode() {
  return lighting::effective_mode(classic::ClassicLook::unpack(classic::classic()).lighting, light_override_mode());
}

}  // namespace rw_render::quality
