#include "rw/render/scene/black_sheet.hpp"

#include "rw/image/block.hpp"
#include "rw/render/scene/texture.hpp"
#include "util/math.hpp"

namespace rw_render::black_sheet {

namespace {

using scene::TextureData;

// Whether every whole texel is fully opaque (also when there is none).
bool all_opaque(std::span<const std::uint8_t> rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 255) return false;
  return true;
}

// The quick rejection of both tests: RGBA pixels without a whole texel or
// without one below alpha 255, or a block image that records no fully or
// partly transparent texel.
bool lacks_transparency(const TextureData& texture) {
  if (const auto* rgba = texture.pixels.rgba_bytes()) return (*rgba)->size() < 4 || all_opaque(**rgba);
  const rw_image::BlockImage& image = **texture.pixels.block_image();
  return !image.has_transparent && !image.has_partial;
}

// The decal test over whole texels: something covered, at most 60 % of it
// fully opaque, a mean channel value of at most 110 over it, and at most half
// of all texels uncovered (every bound inclusive, in 64-bit floats).
bool decal_counts_qualify(std::span<const std::uint8_t> rgba) {
  const std::size_t total = rgba.size() / 4;
  std::uint64_t covered = 0;
  std::uint64_t opaque = 0;
  double brightness = 0;
  for (std::size_t i = 0; i < total; ++i) {
    const std::uint8_t* t = rgba.data() + 4 * i;
    if (t[3] == 0) continue;
    ++covered;
    if (t[3] == 255) ++opaque;
    brightness += static_cast<double>(unsigned{t[0]} + t[1] + t[2]);
  }
  if (covered == 0) return false;
  const double c = static_cast<double>(covered);
  const double n = static_cast<double>(total);
  return static_cast<double>(opaque) / c <= 0.6 && brightness / (3.0 * c) <= 110.0 && (n - c) / n <= 0.5;
}

}  // namespace

bool is_black_sheet(const TextureData& texture) {
  if (texture.verdicts) return texture.verdicts->black_sheet;
  if (lacks_transparency(texture)) return false;
  const auto texels = texture.texels();
  return texels.ok() && is_black_sheet_texels(**texels, texture.width, texture.height);
}

bool is_ground_decal_sheet(const TextureData& texture) {
  if (texture.verdicts) return texture.verdicts->ground_decal_sheet;
  if (lacks_transparency(texture)) return false;
  const auto texels = texture.texels();
  return texels.ok() && decal_counts_qualify(**texels);
}

bool is_black_sheet_texels(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return false;
  const auto expected = util::checked_mul(std::uint64_t{width} * height, std::uint64_t{4});
  if (!expected || *expected != rgba.size()) return false;
  std::uint64_t transparent = 0;
  std::uint64_t faint = 0;
  std::uint64_t dark = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const std::uint8_t a = rgba[i + 3];
    if (a == 0) {
      ++transparent;
    } else if (a <= 48) {
      ++faint;
      if (unsigned{rgba[i]} + rgba[i + 1] + rgba[i + 2] < 153) ++dark;
    }
  }
  return transparent >= 1 && faint >= 96 && static_cast<float>(dark) >= static_cast<float>(faint) * 0.8f;
}

bool is_ground_decal_sheet_texels(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || all_opaque(rgba)) return false;
  return decal_counts_qualify(rgba);
}

}  // namespace rw_render::black_sheet
