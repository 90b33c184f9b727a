#include "rw/render/terrain/mesh.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "rw/core/text.hpp"

namespace rw_render::terrain {
namespace {

constexpr float kSunkenHeight = -4.0f;

// The options byte: bit 7 set once stored, bit 0 sharp, bit 1 triplanar.
std::atomic<std::uint8_t> g_options{0};

std::uint8_t pack(GroundOptions o) {
  return static_cast<std::uint8_t>(0x80u | (o.sharp ? 1u : 0u) | (o.triplanar ? 2u : 0u));
}

}  // namespace

rw_core::Result<scene::Mesh> terrain_mesh_from_height_field(std::uint16_t edge, std::span<const std::uint16_t> heights,
                                                            float cell_size, float height_unit) {
  using rw_core::Error;
  using rw_core::ErrorKind;
  if (!std::isfinite(cell_size) || !std::isfinite(height_unit)) {
    return Error(ErrorKind::Schema, "terrain scale has a non-finite field");
  }
  if (edge == 0) return Error(ErrorKind::Schema, "terrain grid is empty");
  if (edge > kMaxTerrainEdge) {
    return Error(ErrorKind::Limit,
                 rw_core::cat("terrain grid ", edge, "x", edge, " exceeds the ", kMaxTerrainEdge, "-cell side limit"));
  }
  const std::size_t n = static_cast<std::size_t>(edge) * edge;
  if (heights.size() < n) {
    return Error(ErrorKind::Parse,
                 rw_core::cat("terrain grid ", edge, "x", edge, " needs ", n, " heights, got ", heights.size()));
  }

  const std::int64_t last = edge - 1;
  const auto height = [&](std::int64_t r, std::int64_t c) {
    r = std::clamp<std::int64_t>(r, 0, last);
    c = std::clamp<std::int64_t>(c, 0, last);
    const std::uint16_t raw = heights[static_cast<std::size_t>(r) * edge + static_cast<std::size_t>(c)];
    return raw == 0 ? kSunkenHeight : static_cast<float>(raw) * height_unit;
  };

  scene::Mesh mesh;
  mesh.name = rw_core::cat("terrain ", edge, "x", edge);
  mesh.vertices.resize(n);
  const float span = edge > 1 ? static_cast<float>(last) : 0.0f;
  const float two_s = 2.0f * cell_size;
  for (std::int64_t r = 0; r <= last; ++r) {
    for (std::int64_t c = 0; c <= last; ++c) {
      scene::Vertex& v = mesh.vertices[static_cast<std::size_t>(r) * edge + static_cast<std::size_t>(c)];
      v.position = {static_cast<float>(c) * cell_size, height(r, c), static_cast<float>(r) * cell_size};
      const float dx = height(r, c + 1) - height(r, c - 1);
      const float dz = height(r + 1, c) - height(r - 1, c);
      const float p = std::sqrt(dx * dx + dz * dz + two_s * two_s);
      if (p > 1e-12f && std::isfinite(p)) {
        v.normal = {-dx / p, two_s / p, -dz / p};
      } else {
        v.normal = {0.0f, 1.0f, 0.0f};
      }
      v.uv = edge > 1 ? std::array<float, 2>{static_cast<float>(c) / span, static_cast<float>(r) / span}
                      : std::array<float, 2>{0.0f, 0.0f};
    }
  }

  mesh.indices.reserve(6 * static_cast<std::size_t>(last) * static_cast<std::size_t>(last));
  for (std::int64_t r = 0; r < last; ++r) {
    for (std::int64_t c = 0; c < last; ++c) {
      const auto e = static_cast<std::uint32_t>(r * edge + c);
      const std::uint32_t f = e + edge;
      if (((r + c) & 1) != 0) {
        mesh.indices.insert(mesh.indices.end(), {e, f, e + 1, f, f + 1, e + 1});
      } else {
        mesh.indices.insert(mesh.indices.end(), {e, f, f + 1, e, f + 1, e + 1});
      }
    }
  }
  mesh.ranges.push_back({0, mesh.indices.size(), 0});
  return mesh;
}

GroundOptions GroundOptions::parse(std::string_view text) {
  GroundOptions o;
  std::size_t i = 0;
  while (i <= text.size()) {
    const std::size_t end = text.find_first_of(" ,;", i);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    const std::string word = rw_core::ascii_lower(rw_core::trim(text.substr(i, stop - i)));
    if (word == "sharp") {
      o.sharp = true;
    } else if (word == "stock" || word == "engine") {
      o.sharp = false;
    } else if (word == "on" || word == "slope" || word == "triplanar") {
      o.triplanar = true;
    } else if (word == "off" || word == "flat" || word == "planar") {
      o.triplanar = false;
    }
    if (end == std::string_view::npos) break;
    i = end + 1;
  }
  return o;
}

GroundOptions ground_options() {
  std::uint8_t byte = g_options.load(std::memory_order_relaxed);
  if ((byte & 0x80u) == 0) {
    const char* env = std::getenv("EMBERLANE_GROUND");
    // A variable that is not valid text gives the defaults.
    const GroundOptions parsed = env && rw_core::valid_utf8(env) ? GroundOptions::parse(env) : GroundOptions{};
    std::uint8_t expected = 0;
    // A setter that ran meanwhile wins over the environment.
    if (!g_options.compare_exchange_strong(expected, pack(parsed), std::memory_order_relaxed)) return ground_options();
    byte = pack(parsed);
  }
  return GroundOptions{(byte & 1u) != 0, (byte & 2u) != 0};
}

void set_ground_options(bool sharp, bool triplanar) {
  g_options.store(pack(GroundOptions{sharp, triplanar}), std::memory_order_relaxed);
}

std::pair<float, float> ground_band() { return {0.55f, 0.75f}; }

}  // namespace rw_render::terrain
