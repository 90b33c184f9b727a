// The texel tests that tell black sheets (pictures painted on black instead
// of on transparency, drawn additively) and ground-decal sheets (soft, mostly
// covered, darkish pictures laid on the ground) from other textures.
#pragma once

#include <cstdint>
#include <span>

namespace rw_render::scene {
struct TextureData;
}

namespace rw_render::black_sheet {

// The stored verdict when there is one; otherwise false for a texture without
// any transparency (or without texels), else the texel test on its RGBA8
// texels (false when they cannot be decoded).
bool is_black_sheet(const scene::TextureData& texture);
bool is_ground_decal_sheet(const scene::TextureData& texture);

// A black sheet: exactly width × height × 4 bytes (both nonzero), at least one
// fully transparent texel, at least 96 faint ones (alpha 1 to 48), and at
// least 0.8 of those dark (R + G + B below 153).
bool is_black_sheet_texels(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

// A ground-decal sheet: some texel covered (alpha above 0), at most 60 % of
// the covered ones fully opaque, a mean channel value of the covered ones of
// at most 110, and at most half of all texels uncovered. False for zero sizes
// and for pictures without transparency.
bool is_ground_decal_sheet_texels(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace rw_render::black_sheet
