#include "rw/render/environment/environment.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "rw/render/environment/shafts.hpp"
#include "rw/render/scene/art.hpp"

namespace rw_render::environment {

namespace {

constexpr std::array<std::uint8_t, 4> kFlatNormal{128, 128, 255, 255};
constexpr std::array<std::uint8_t, 4> kDetailFill{217, 217, 217, 255};
constexpr std::array<std::uint8_t, 4> kClearWhite{255, 255, 255, 0};
constexpr std::uint32_t kFrameSide = 64;
constexpr std::uint32_t kFramesPerRow = 8;
constexpr std::uint32_t kSkyTile = 256;

// The texture's RGBA8 texels when it has a non-zero size and at least
// width × height × 4 of them.
scene::SharedBytes whole_texels(const std::optional<scene::TextureData>& texture) {
  if (!texture || texture->width == 0 || texture->height == 0) return nullptr;
  rw_core::Result<scene::SharedBytes> texels = texture->texels();
  if (!texels || !*texels) return nullptr;
  const std::uint64_t need = std::uint64_t{texture->width} * texture->height * 4;
  return (*texels)->size() >= need ? *texels : nullptr;
}

}  // namespace

scene::TextureData rgba_texture(std::string name, std::uint32_t width, std::uint32_t height,
                                std::vector<std::uint8_t> texels) {
  scene::TextureData texture;
  texture.pixels = scene::TexturePixels::rgba(std::move(texels));
  texture.name = std::move(name);
  texture.width = width;
  texture.height = height;
  return texture;
}

std::vector<std::uint8_t> side_by_side(std::span<const std::vector<std::uint8_t>> tiles, std::uint32_t side) {
  const std::size_t row = std::size_t{side} * 4;
  std::vector<std::uint8_t> out;
  out.reserve(tiles.size() * row * side);
  for (std::size_t y = 0; y < side; ++y) {
    for (const auto& tile : tiles) {
      if (tile.size() < (y + 1) * row) {
        out.resize(out.size() + row, 0);
        continue;
      }
      out.insert(out.end(), tile.begin() + static_cast<std::ptrdiff_t>(y * row),
                 tile.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
    }
  }
  return out;
}

std::string lake_frame_stem(std::uint32_t frame) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "water/wm_%04u", static_cast<unsigned>(frame));
  return buf;
}

std::optional<LayerTexels> LayerTexels::of(const std::optional<scene::TextureData>& texture) {
  if (!texture || texture->width == 0 || texture->height == 0) return std::nullopt;
  const scene::SharedBytes* bytes = texture->pixels.rgba_bytes();
  if (bytes == nullptr || !*bytes) return std::nullopt;
  if ((*bytes)->size() != std::uint64_t{texture->width} * texture->height * 4) return std::nullopt;
  LayerTexels layer{*bytes, 0, texture->width, texture->height};
  const scene::Bytes& b = **bytes;
  for (std::size_t i = 3; i < b.size(); i += 4) {
    if (b[i] != 255) {
      layer.channel = 3;
      break;
    }
  }
  return layer;
}

std::uint8_t LayerTexels::coverage(std::uint32_t x, std::uint32_t y) const {
  return (*bytes)[(std::size_t{y} * width + x) * 4 + channel];
}

std::vector<std::uint8_t> square_texels(const std::optional<scene::TextureData>& texture, std::uint32_t size,
                                        std::array<std::uint8_t, 4> fill) {
  const std::size_t count = std::size_t{size} * size;
  std::vector<std::uint8_t> out;
  out.reserve(count * 4);
  const scene::SharedBytes texels = whole_texels(texture);
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      if (!texels) {
        out.insert(out.end(), fill.begin(), fill.end());
        continue;
      }
      const std::uint64_t sy = std::uint64_t{y} * texture->height / size;
      const std::uint64_t sx = std::uint64_t{x} * texture->width / size;
      const std::uint64_t at = (sy * texture->width + sx) * 4;
      if (at + 4 <= texels->size()) {
        out.insert(out.end(), texels->begin() + static_cast<std::ptrdiff_t>(at),
                   texels->begin() + static_cast<std::ptrdiff_t>(at + 4));
      } else {
        out.insert(out.end(), fill.begin(), fill.end());
      }
    }
  }
  return out;
}

std::optional<scene::TextureData> pack_cloud_layers(const std::optional<scene::TextureData>& cirrus,
                                                    const std::optional<scene::TextureData>& layer3,
                                                    const std::optional<scene::TextureData>& layer2) {
  const std::array<std::optional<LayerTexels>, 3> layers{LayerTexels::of(cirrus), LayerTexels::of(layer3),
                                                         LayerTexels::of(layer2)};
  const auto first = std::find_if(layers.begin(), layers.end(), [](const auto& l) { return l.has_value(); });
  if (first == layers.end()) return std::nullopt;
  const std::uint32_t w = (*first)->width;
  const std::uint32_t h = (*first)->height;
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t{w} * h * 4);
  for (std::uint32_t r = 0; r < h; ++r) {
    for (std::uint32_t c = 0; c < w; ++c) {
      std::array<std::uint8_t, 3> sample{};
      for (std::size_t k = 0; k < 3; ++k) {
        const std::optional<LayerTexels>& layer = layers[k] ? layers[k] : *first;
        const auto x = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{c} * layer->width / w, layer->width - 1));
        const auto y = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{r} * layer->height / h, layer->height - 1));
        sample[k] = layer->coverage(x, y);
      }
      out.insert(out.end(), {sample[0], sample[1], sample[2], sample[0]});
    }
  }
  return rgba_texture("sky_layers_packed", w, h, std::move(out));
}

std::optional<scene::TextureData> classic_sky_atlas(const std::optional<scene::TextureData>& detail,
                                                    const std::optional<scene::TextureData>& sun,
                                                    const std::optional<scene::TextureData>& moon) {
  if (!detail && !sun && !moon) return std::nullopt;
  const std::array<std::vector<std::uint8_t>, 3> tiles{square_texels(detail, kSkyTile, kDetailFill),
                                                       square_texels(sun, kSkyTile, kClearWhite),
                                                       square_texels(moon, kSkyTile, kClearWhite)};
  return rgba_texture("classic_sky_atlas", 3 * kSkyTile, kSkyTile, side_by_side(tiles, kSkyTile));
}

std::optional<scene::TextureData> lake_frame_atlas(std::span<const std::optional<scene::TextureData>> frames) {
  if (std::none_of(frames.begin(), frames.end(), [](const auto& f) { return f.has_value(); })) return std::nullopt;
  constexpr std::uint32_t side = kFrameSide * kFramesPerRow;
  std::vector<std::uint8_t> out(std::size_t{side} * side * 4, 0);
  static const std::optional<scene::TextureData> kAbsent;
  for (std::uint32_t p = 0; p < kLakeFrames; ++p) {
    const std::vector<std::uint8_t> tile = square_texels(p < frames.size() ? frames[p] : kAbsent, kFrameSide,
                                                         kFlatNormal);
    const std::size_t x0 = (p % kFramesPerRow) * kFrameSide;
    const std::size_t y0 = (p / kFramesPerRow) * kFrameSide;
    for (std::size_t y = 0; y < kFrameSide; ++y) {
      std::copy_n(tile.begin() + static_cast<std::ptrdiff_t>(y * kFrameSide * 4), kFrameSide * 4,
                  out.begin() + static_cast<std::ptrdiff_t>(((y0 + y) * side + x0) * 4));
    }
  }
  return rgba_texture("lake_frame_atlas", side, side, std::move(out));
}

scene::Environment environment(const art::Art& art) {
  const auto get = [&](std::string_view stem) { return art.decoded_texture(stem); };
  const auto cirrus = get("sky_layer_cirrus");
  const auto layer3 = get("sky_layer3");
  const auto layer2 = get("sky_layer2");
  const auto detail = get("sky_detail");
  const auto sun = get("sky_sun");
  const auto moon = get("sky_moon");
  scene::Environment env;
  env.water_normals = {get("waternormal"), get("waternormal2")};
  env.cloud_layers = pack_cloud_layers(cirrus, layer3, layer2);
  env.sky_layer = get("sky_layer1");
  env.stars = get("sky_star");
  env.classic_sky = classic_sky_atlas(detail, sun, moon);
  const auto halo = get("sky_sunblend");
  const auto flare = get("sky_lensflare");
  env.glare = shafts::glare_atlas(halo, flare);
  std::vector<std::optional<scene::TextureData>> frames;
  frames.reserve(kLakeFrames);
  for (std::uint32_t p = 0; p < kLakeFrames; ++p) frames.push_back(get(lake_frame_stem(p)));
  env.lake_frames = lake_frame_atlas(frames);
  return env;
}

}  // namespace rw_render::environment
