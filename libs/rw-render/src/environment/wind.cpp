#include "rw/render/environment/wind.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "rw/render/environment/wind_schedule.hpp"
#include "util/hash.hpp"
#include "util/math.hpp"

namespace rw_render::wind {

using util::clamp01;
using util::smoothstep;

namespace {

constexpr float kDefaultGustiness = 0.35f;

struct WindOverride {
  std::array<float, 2> dir;
  float speed;
  float gust;
};

std::mutex g_override_lock;
std::optional<WindOverride> g_override;

std::mutex g_gush_lock;
std::vector<Gush> g_gushes;

std::mutex g_peak_lock;
float g_peak = 0.0f;

thread_local std::optional<std::vector<Gush>> t_orders;

// Appends under the gush lock and keeps the newest kMaxGushes.
void append_gushes(std::span<const Gush> gushes) {
  std::lock_guard lock(g_gush_lock);
  g_gushes.insert(g_gushes.end(), gushes.begin(), gushes.end());
  if (g_gushes.size() > kMaxGushes) g_gushes.erase(g_gushes.begin(), g_gushes.end() - kMaxGushes);
}

bool row_used(const GushRow& row) { return row[2] > 0.0f && row[3] > 0.0f; }

}  // namespace

FrameWind frame_wind(std::array<float, 2> dir, float speed) {
  FrameWind out{dir, 0.0f, speed, kDefaultGustiness};
  std::optional<WindOverride> o;
  {
    std::lock_guard lock(g_override_lock);
    o = g_override;
  }
  if (o) {
    out.dir = o->dir;
    out.speed = o->speed;
    out.gustiness = std::isfinite(o->gust) ? clamp01(o->gust) : kDefaultGustiness;
  }
  out.sway = clamp01((out.speed - 2.0f) / 12.0f);
  return out;
}

std::optional<std::pair<std::array<float, 2>, float>> wind_override() {
  std::lock_guard lock(g_override_lock);
  if (!g_override) return std::nullopt;
  return std::pair{g_override->dir, g_override->speed};
}

void set_wind_override(float x, float z, float speed, float gust) {
  if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(speed)) return;
  // hypot, so that very long finite vectors still normalise.
  const float length = std::hypot(x, z);
  const std::array<float, 2> dir =
      length <= 0x1p-23f ? std::array<float, 2>{0.0f, 1.0f} : std::array<float, 2>{x / length, z / length};
  std::lock_guard lock(g_override_lock);
  g_override = WindOverride{dir, std::fmax(speed, 0.0f), gust};
}

void gush(float x, float z, std::optional<float> start, float radius, float strength) {
  if (!std::isfinite(strength)) return;
  strength = std::min(std::max(strength, 0.0f), 4.0f);
  if (!std::isfinite(radius) || !(radius > 0.0f) || !(strength > 0.0f)) return;
  const Gush g{start, x, z, radius, strength};
  if (t_orders) {
    t_orders->push_back(g);
  } else {
    append_gushes({&g, 1});
  }
}

void gush_cell(float cell_x, float cell_z, std::optional<float> start, float radius_cells, float strength) {
  gush(cell_x * kCellSize, cell_z * kCellSize, start, radius_cells * kCellSize, strength);
}

void admit(std::span<const Gush> gushes) { append_gushes(gushes); }

std::vector<Gush> gushes_active(float now) {
  std::lock_guard lock(g_gush_lock);
  std::erase_if(g_gushes, [now](const Gush& g) { return g.start && (*g.start > now || now - *g.start >= kGushLife); });
  for (Gush& g : g_gushes)
    if (!g.start) g.start = now;
  return g_gushes;
}

std::size_t gush_count() {
  std::lock_guard lock(g_gush_lock);
  return g_gushes.size();
}

float gush_probe_peak() {
  std::lock_guard lock(g_peak_lock);
  return g_peak;
}

void note_frame_gushes(std::span<const GushRow> rows, std::size_t count) {
  rows = rows.first(std::min(count, rows.size()));
  float frame_peak = 0.0f;
  for (const GushRow& row : rows) {
    if (!row_used(row)) continue;
    // The probe point lies eight cells east of the gush.
    const float px = row[0] + 8.0f * kCellSize;
    const float pz = row[1];
    float push_x = 0.0f, push_z = 0.0f;
    for (const GushRow& other : rows) {
      if (!row_used(other)) continue;
      const float dx = px - other[0];
      const float dz = pz - other[1];
      const float d = std::sqrt(dx * dx + dz * dz);
      if (!(d < other[2])) continue;
      const float push = 0.36f * other[3] * smoothstep(1.0f - d / other[2]);
      if (d <= 0.0001f) {
        push_x += push;
      } else {
        push_x += push * (dx / d);
        push_z += push * (dz / d);
      }
    }
    frame_peak = std::fmax(frame_peak, std::fmin(std::sqrt(push_x * push_x + push_z * push_z), 0.36f));
  }
  std::lock_guard lock(g_peak_lock);
  g_peak = std::fmax(g_peak, frame_peak);
}

void open_gush_orders() {
  if (!t_orders) t_orders.emplace();
}

std::vector<Gush> take_gush_orders() {
  if (!t_orders) return {};
  std::vector<Gush> out;
  out.swap(*t_orders);
  return out;
}

void reset() {
  {
    std::lock_guard lock(g_override_lock);
    g_override.reset();
  }
  {
    std::lock_guard lock(g_gush_lock);
    g_gushes.clear();
  }
  {
    std::lock_guard lock(g_peak_lock);
    g_peak = 0.0f;
  }
  wind_schedule::set_override(std::nullopt);
}

namespace {

std::uint32_t cell_hash_x(std::uint32_t c) { return util::hash_mix((c & 0xFFFFFu) + 0x5A17B1E9u); }
std::uint32_t cell_hash_z(std::uint32_t c) { return util::hash_mix((c & 0xFFFFFu) ^ 0x9E3779B9u); }
std::uint32_t cell_hash_t(std::uint32_t c) { return util::hash_mix(c & 0xFFFFFu); }

float corner(std::uint32_t hx, std::uint32_t hz, std::uint32_t ht) {
  const std::uint32_t w = util::hash_mix(ht ^ (hx + hz));
  return static_cast<float>(w & 0xFFFFFFu) / 16777215.0f;
}

}  // namespace

float octave(float x, float z, float t) {
  // Cells as two's-complement words, so that the successor of the largest
  // cell wraps as the shader's does.
  const auto cx = static_cast<std::uint32_t>(util::floor_i32(x));
  const auto cz = static_cast<std::uint32_t>(util::floor_i32(z));
  const auto ct = static_cast<std::uint32_t>(util::floor_i32(t));
  const std::uint32_t hx[2] = {cell_hash_x(cx), cell_hash_x(cx + 1u)};
  const std::uint32_t hz[2] = {cell_hash_z(cz), cell_hash_z(cz + 1u)};
  const std::uint32_t ht[2] = {cell_hash_t(ct), cell_hash_t(ct + 1u)};
  const float fx = smoothstep(clamp01(x - std::floor(x)));
  const float fz = smoothstep(clamp01(z - std::floor(z)));
  const float ft = smoothstep(clamp01(t - std::floor(t)));
  float along_t[2];
  for (int k = 0; k < 2; ++k) {
    const float near_z = util::lerp(corner(hx[0], hz[0], ht[k]), corner(hx[1], hz[0], ht[k]), fx);
    const float far_z = util::lerp(corner(hx[0], hz[1], ht[k]), corner(hx[1], hz[1], ht[k]), fx);
    along_t[k] = util::lerp(near_z, far_z, fz);
  }
  return util::lerp(along_t[0], along_t[1], ft);
}

}  // namespace rw_render::wind
