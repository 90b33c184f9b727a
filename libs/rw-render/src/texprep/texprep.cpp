#include "rw/render/texprep/texprep.hpp"

#include <algorithm>
#include <array>
#include <deque>

#include "rw/assets/gamedata_textures.hpp"

namespace rw_render::texprep {

namespace {

// The texel count when `bytes` holds exactly width x height RGBA8 texels.
bool exact_size(std::size_t bytes, std::uint32_t width, std::uint32_t height, std::size_t& texels) {
  const std::uint64_t n = std::uint64_t{width} * height;
  if (n > (UINT64_MAX / 4) || n * 4 != bytes) return false;
  texels = static_cast<std::size_t>(n);
  return true;
}

// Marks the texels within a 5 x 5 box of an alpha-0 texel.
std::vector<std::uint8_t> near_transparent(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                           std::uint32_t height) {
  const std::size_t w = width;
  const std::size_t h = height;
  // Rows first: a texel within 2 columns of an alpha-0 texel in its row.
  std::vector<std::uint8_t> across(w * h, 0);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      if (rgba[(y * w + x) * 4 + 3] != 0) continue;
      const std::size_t x0 = x >= 2 ? x - 2 : 0;
      const std::size_t x1 = std::min(w - 1, x + 2);
      for (std::size_t i = x0; i <= x1; ++i) across[y * w + i] = 1;
    }
  }
  std::vector<std::uint8_t> near(w * h, 0);
  for (std::size_t y = 0; y < h; ++y) {
    const std::size_t y0 = y >= 2 ? y - 2 : 0;
    const std::size_t y1 = std::min(h - 1, y + 2);
    for (std::size_t x = 0; x < w; ++x) {
      std::uint8_t hit = 0;
      for (std::size_t j = y0; j <= y1 && !hit; ++j) hit = across[j * w + x];
      near[y * w + x] = hit;
    }
  }
  return near;
}

struct Update {
  std::size_t texel;
  std::array<std::uint8_t, 3> colour;
};

// Byte `i` of the picture, 0 past its end.
inline std::uint32_t byte_at(std::span<const std::uint8_t> rgba, std::size_t i) {
  return i < rgba.size() ? rgba[i] : 0u;
}

template <typename Reduce>
MipChain halve_while_even(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                          Reduce reduce) {
  MipChain chain;
  std::span<const std::uint8_t> src = rgba;
  std::uint32_t w = width;
  std::uint32_t h = height;
  while (w >= 2 && h >= 2 && w % 2 == 0 && h % 2 == 0) {
    MipLevel level{w / 2, h / 2, {}};
    level.rgba.resize(std::size_t{level.width} * level.height * 4);
    for (std::size_t y = 0; y < level.height; ++y) {
      for (std::size_t x = 0; x < level.width; ++x) {
        const std::size_t top = ((2 * y) * w + 2 * x) * 4;
        const std::size_t bottom = top + std::size_t{w} * 4;
        const std::array<std::size_t, 4> at{top, top + 4, bottom, bottom + 4};
        std::array<std::array<std::uint32_t, 4>, 4> t{};
        for (std::size_t k = 0; k < 4; ++k)
          for (std::size_t c = 0; c < 4; ++c) t[k][c] = byte_at(src, at[k] + c);
        reduce(t, &level.rgba[(y * level.width + x) * 4]);
      }
    }
    chain.push_back(std::move(level));
    src = chain.back().rgba;
    w = chain.back().width;
    h = chain.back().height;
  }
  return chain;
}

}  // namespace

void bleed_below(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height, std::uint8_t threshold,
                 bool soft_edge) {
  std::size_t n = 0;
  if (!exact_size(rgba.size(), width, height, n) || n == 0) return;
  std::vector<std::uint8_t> solid(n);
  std::size_t solid_count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    solid[i] = rgba[i * 4 + 3] >= threshold;
    solid_count += solid[i];
  }
  if (solid_count == 0 || solid_count == n) return;

  std::vector<std::uint8_t> interior;
  if (soft_edge) {
    interior = near_transparent(rgba, width, height);
    for (std::size_t i = 0; i < n; ++i) interior[i] = rgba[i * 4 + 3] > 0 && !interior[i];
  }

  const std::size_t w = width;
  const std::size_t h = height;
  std::vector<Update> updates;
  for (int pass = 0; pass < 4; ++pass) {
    updates.clear();
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        const std::size_t i = y * w + x;
        if (solid[i] || (soft_edge && interior[i])) continue;
        std::uint32_t sum[3] = {0, 0, 0};
        std::uint32_t count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          if ((dy < 0 && y == 0) || (dy > 0 && y + 1 == h)) continue;
          for (int dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || (dx < 0 && x == 0) || (dx > 0 && x + 1 == w)) continue;
            const std::size_t j = (y + dy) * w + (x + dx);
            if (!solid[j]) continue;
            for (int c = 0; c < 3; ++c) sum[c] += rgba[j * 4 + c];
            ++count;
          }
        }
        if (count == 0) continue;
        std::array<std::uint8_t, 3> colour{static_cast<std::uint8_t>(sum[0] / count),
                                           static_cast<std::uint8_t>(sum[1] / count),
                                           static_cast<std::uint8_t>(sum[2] / count)};
        if (soft_edge && rgba[i * 4 + 3] > 0) {
          const std::uint32_t own = std::uint32_t{rgba[i * 4]} + rgba[i * 4 + 1] + rgba[i * 4 + 2];
          const std::uint32_t next = std::uint32_t{colour[0]} + colour[1] + colour[2];
          if (own <= next + 24) colour = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]};
        }
        updates.push_back({i, colour});
      }
    }
    if (updates.empty()) break;
    for (const Update& u : updates) {
      std::copy(u.colour.begin(), u.colour.end(), rgba.begin() + static_cast<std::ptrdiff_t>(u.texel * 4));
      solid[u.texel] = 1;
    }
  }

  for (std::size_t i = 0; i < n; ++i)
    if (rgba[i * 4 + 3] > 0) solid[i] = 1;

  // Breadth-first flood from the solid border, edge neighbours only.
  const auto has_open_neighbour = [&](std::size_t x, std::size_t y) {
    const std::size_t i = y * w + x;
    return (x > 0 && !solid[i - 1]) || (x + 1 < w && !solid[i + 1]) || (y > 0 && !solid[i - w]) ||
           (y + 1 < h && !solid[i + w]);
  };
  std::deque<std::size_t> queue;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      if (solid[y * w + x] && has_open_neighbour(x, y)) queue.push_back(y * w + x);
  while (!queue.empty()) {
    const std::size_t i = queue.front();
    queue.pop_front();
    const std::size_t x = i % w;
    const std::size_t y = i / w;
    const auto spread = [&](std::size_t j) {
      if (solid[j]) return;
      std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(i * 4), 3, rgba.begin() + static_cast<std::ptrdiff_t>(j * 4));
      solid[j] = 1;
      queue.push_back(j);
    };
    if (x > 0) spread(i - 1);
    if (x + 1 < w) spread(i + 1);
    if (y > 0) spread(i - w);
    if (y + 1 < h) spread(i + w);
  }
}

MipChain mip_chain(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  return halve_while_even(rgba, width, height, [](const auto& t, std::uint8_t* out) {
    const std::uint32_t a = t[0][3] + t[1][3] + t[2][3] + t[3][3];
    for (std::size_t c = 0; c < 3; ++c) {
      if (a > 0) {
        const std::uint32_t weighted = t[0][c] * t[0][3] + t[1][c] * t[1][3] + t[2][c] * t[2][3] + t[3][c] * t[3][3];
        out[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, weighted / a));
      } else {
        out[c] = static_cast<std::uint8_t>((t[0][c] + t[1][c] + t[2][c] + t[3][c]) >> 2);
      }
    }
    out[3] = static_cast<std::uint8_t>(a >> 2);
  });
}

MipChain mip_chain_plain(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  return halve_while_even(rgba, width, height, [](const auto& t, std::uint8_t* out) {
    for (std::size_t c = 0; c < 4; ++c)
      out[c] = static_cast<std::uint8_t>((t[0][c] + t[1][c] + t[2][c] + t[3][c] + 2) >> 2);
  });
}

bool passes_cut_out_gate(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  std::size_t n = 0;
  if (rgba.size() < 4 || !exact_size(rgba.size(), width, height, n)) return false;
  std::uint64_t visible = 0;
  std::uint64_t opaque = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t a = rgba[i * 4 + 3];
    visible += a > 0;
    opaque += a == 255;
  }
  const std::uint64_t transparent = n - visible;
  return transparent > 0 && visible > 0 && 5 * opaque >= 3 * visible;
}

void bleed_cut_out_colour(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  bleed_below(rgba, width, height, 1, false);
}

void decontaminate_cut_out_edge(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (passes_cut_out_gate(rgba, width, height)) bleed_below(rgba, width, height, 255, false);
}

void bleed_soft_edge_colour(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (passes_cut_out_gate(rgba, width, height)) bleed_below(rgba, width, height, 255, true);
}

void blacken_cut_out_colour(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4)
    if (rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
}

void binarize_cut_out_alpha(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) rgba[i + 3] = rgba[i + 3] >= 128 ? 255 : 0;
}

bool is_terrain_level(std::string_view stem) { return rw_assets::curated_textures::is_terrain_level_stem(stem); }

}  // namespace rw_render::texprep
