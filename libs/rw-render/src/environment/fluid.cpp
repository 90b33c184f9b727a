#include "rw/render/environment/fluid.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

#include "rw/render/environment/field.hpp"
#include "rw/render/environment/wind.hpp"
#include "util/math.hpp"

namespace rw_render::fluid {

namespace {

struct Tile {
  float size;
  float shortest;  // wavelengths
  float longest;
};
constexpr std::array<Tile, 2> kTiles{Tile{173.0f, 5.5f, 160.0f}, Tile{23.7f, 0.7f, 5.5f}};
constexpr std::size_t kBands = 16;
constexpr std::size_t kPicksPerBand = 4;

struct Entry {
  float kx;
  float kz;
  float energy;
};

// The lattice points of a tile's band, sorted into sixteen bands by
// logarithmic wave number.
std::array<std::vector<Entry>, kBands> tile_bands(const Tile& tile, std::array<float, 2> dir, float speed) {
  const float dk = util::kTwoPi / tile.size;
  const float k_min = util::kTwoPi / tile.longest;
  const float k_max = util::kTwoPi / tile.shortest;
  const float big_l = speed * speed / 9.81f;
  const float small_l = 0.002f * big_l;
  const auto n = static_cast<std::int32_t>(std::ceil(k_max / dk));
  const float log_span = std::log(k_max / k_min);
  std::array<std::vector<Entry>, kBands> bands;
  for (std::int32_t i = -n; i <= n; ++i) {
    for (std::int32_t j = -n; j <= n; ++j) {
      const float kx = static_cast<float>(i) * dk;
      const float kz = static_cast<float>(j) * dk;
      const float k = std::hypot(kx, kz);
      if (!(k >= k_min && k < k_max)) continue;
      float p = 0;
      if (k > 1e-6f) {
        const float c = (dir[0] * kx + dir[1] * kz) / k;
        p = c * c * c * c;
        if (c < 0) p *= 0.03f;
        const float kl = k * big_l;
        const float ks = k * small_l;
        p = p * std::exp(-1.0f / (kl * kl)) / (k * k * k * k) * std::exp(-(ks * ks));
      }
      const float b = std::floor(16.0f * std::log(k / k_min) / log_span);
      const auto band = static_cast<std::size_t>(std::clamp(b, 0.0f, 15.0f));
      bands[band].push_back({kx, kz, p * dk * dk});
    }
  }
  return bands;
}

}  // namespace

float splitmix_draw(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<float>(z >> 40) * 0x1p-24f;
}

std::vector<Wave> band_waves(std::span<const Wave> entries, std::uint64_t& state) {
  float energy = 0;
  for (const Wave& e : entries) energy += e.amplitude;
  if (!(energy > 0)) return {};
  const std::size_t m = std::min(entries.size(), kPicksPerBand);
  std::vector<bool> chosen(entries.size(), false);
  std::vector<std::size_t> order;
  for (std::size_t pick = 0; pick < m; ++pick) {
    const float u = splitmix_draw(state);
    float left = 0;
    for (std::size_t e = 0; e < entries.size(); ++e)
      if (!chosen[e]) left += entries[e].amplitude;
    float k = u * left;
    std::size_t at = entries.size();
    for (std::size_t e = 0; e < entries.size(); ++e) {
      if (chosen[e]) continue;
      at = e;  // rounding that leaves k above 0 ends at the last unchosen entry
      k -= entries[e].amplitude;
      if (k <= 0) break;
    }
    chosen[at] = true;
    order.push_back(at);
  }
  const float a = std::sqrt(2.0f * energy / static_cast<float>(m));
  std::vector<Wave> out;
  for (const std::size_t e : order) out.push_back({entries[e].kx, entries[e].kz, a, splitmix_draw(state) * util::kTwoPi});
  return out;
}

std::pair<std::vector<Wave>, std::vector<Wave>> ocean_spectrum(std::array<float, 2> direction, float speed,
                                                               std::uint64_t seed) {
  std::uint64_t state = seed;
  double total = 0;  // S: the sum of a² / 2 over both tiles
  std::array<std::vector<Wave>, 2> lists;
  for (std::size_t t = 0; t < kTiles.size(); ++t) {
    for (const std::vector<Entry>& band : tile_bands(kTiles[t], direction, speed)) {
      std::vector<Wave> entries;
      for (const Entry& e : band) entries.push_back({e.kx, e.kz, e.energy, 0});
      for (const Wave& w : band_waves(entries, state)) {
        lists[t].push_back(w);
        total += double{w.amplitude} * double{w.amplitude} / 2.0;
      }
    }
  }
  const float scale = total > 0 ? static_cast<float>(0.55 / (4.0 * std::sqrt(total))) : 0.0f;
  for (std::vector<Wave>& list : lists) {
    for (Wave& w : list) w.amplitude *= scale;
    list.resize(std::min(list.size(), kWavesPerTile));
    list.resize(kWavesPerTile, Wave{1, 0, 0, 0});
  }
  return {std::move(lists[0]), std::move(lists[1])};
}

WaterDrive WaterDrive::shipped() {
  const float angle = 90.0f * 3.14159265358979323846f / 180.0f;
  WaterDrive drive;
  drive.direction = {std::cos(angle), std::sin(angle)};
  drive.speed = 6.0f;
  if (const auto wind = wind::wind_override()) {
    drive.direction = wind->first;
    drive.speed = wind->second;
  }
  return drive;
}

void Interaction::splash(float x, float z, float strength, float time) {
  if (splashes.size() < kMaxSplashes) splashes.push_back({x, z, strength, time});
}

std::vector<Disturbance> Interaction::disturbances(std::span<const FigurePoint> figures,
                                                   const water::WaterField* field, std::int32_t corner_x,
                                                   std::int32_t corner_z, float time, std::uint32_t steps) {
  float dtf = 0;
  if (have_prev) {
    const float d = time - prev_time;
    dtf = std::isfinite(d) ? std::min(std::max(d, 0.0f), 0.25f) : 0.0f;
  }
  have_prev = true;
  prev_time = time;

  const float x0 = static_cast<float>(corner_x) / 4.0f;
  const float z0 = static_cast<float>(corner_z) / 4.0f;
  const auto in_window = [&](float x, float z, float margin) {
    return x0 + margin <= x && x <= x0 + 128.0f - margin && z0 + margin <= z && z <= z0 + 128.0f - margin;
  };
  const float drop_scale = 120.0f / static_cast<float>(std::max<std::uint32_t>(steps, 1));

  std::vector<Disturbance> out;
  std::map<std::uint64_t, std::array<float, 3>> seen;
  for (const FigurePoint& f : figures) {
    if (field == nullptr) {
      seen[f.id] = {f.x, f.y, f.z};
      continue;
    }
    float speed = 0;
    if (const auto prev = positions.find(f.id); prev != positions.end() && dtf > 0) {
      speed = std::hypot(f.x - prev->second[0], f.z - prev->second[2]) / dtf;
      if (!std::isfinite(speed) || speed >= 30.0f) speed = 0;  // a teleport counts as standing
    }
    seen[f.id] = {f.x, f.y, f.z};
    const float depth = field->depth_at(f.x, f.z);
    if (!(depth > 0.05f && depth <= 50.0f) || !in_window(f.x, f.z, 2.0f)) continue;
    const float share = std::min(depth / 0.6f, 1.0f);
    const float bob = 0.8f * std::sin(0.7f * static_cast<float>(f.id) + 2.3f * time);
    out.push_back({f.x, f.z, 0.45f, (bob - 2.2f * speed) * share, std::min(0.4f * speed, 1.0f) * share});
    if (speed >= 0.15f) {
      float& wake = wakes[f.id];
      wake += speed * dtf;
      if (wake >= 0.98f) {
        wake -= 0.98f;
        out.push_back({f.x, f.z, 0.5f, -0.9f * drop_scale, 1.4f * drop_scale});
      }
    }
  }
  std::erase_if(wakes, [&](const auto& w) { return !seen.contains(w.first); });
  positions = std::move(seen);

  std::erase_if(splashes, [&](const Splash& s) { return s.time + 0.12f <= time - dtf - 1.0f; });
  if (dtf > 0) {
    for (const Splash& s : splashes) {
      const float overlap = std::max(std::min(time, s.time + 0.12f) - std::max(time - dtf, s.time), 0.0f);
      if (!(overlap > 0) || !in_window(s.x, s.z, 1.0f)) continue;
      out.push_back({s.x, s.z, 0.5f * std::sqrt(s.strength) + 0.6f, -22.0f * s.strength * overlap / dtf,
                     4.0f * s.strength * overlap / dtf});
    }
  }
  std::erase_if(splashes, [&](const Splash& s) { return s.time + 0.12f <= time; });

  const float cx = x0 + 64.0f;
  const float cz = z0 + 64.0f;
  const auto distance = [&](const Disturbance& d) { return std::hypot(d.x - cx, d.z - cz); };
  std::stable_sort(out.begin(), out.end(), [&](const Disturbance& a, const Disturbance& b) {
    return std::is_lt(std::strong_order(distance(a), distance(b)));
  });
  if (out.size() > kMaxDisturbances) out.resize(kMaxDisturbances);
  return out;
}

}  // namespace rw_render::fluid
