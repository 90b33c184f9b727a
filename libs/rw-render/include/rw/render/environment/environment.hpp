// The map's sky, cloud, star, glare and water textures, found by stem in the
// art store, decoded, and where the GPU side wants one image, packed: the
// three cloud layers into the channels of one picture, the classic sky's
// detail, sun and moon side by side, and the 64 lake bump frames into an
// 8 × 8 atlas. Every texture built here holds RGBA8 texels and no verdict.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rw/render/scene/scene.hpp"

namespace rw_render::art {
class Art;
}

namespace rw_render::environment {

// The number of lake bump frames and the stem of one ("water/wm_0005").
inline constexpr std::uint32_t kLakeFrames = 64;
std::string lake_frame_stem(std::uint32_t frame);

// One cloud layer as it is packed: its bytes, the channel carrying its
// coverage (alpha when any alpha differs from 255, red otherwise) and its
// size. None unless the texture holds RGBA pixels of a non-zero size and
// exactly width × height × 4 bytes.
struct LayerTexels {
  scene::SharedBytes bytes;
  std::size_t channel = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  static std::optional<LayerTexels> of(const std::optional<scene::TextureData>& texture);
  std::uint8_t coverage(std::uint32_t x, std::uint32_t y) const;
};

// A nearest-texel resize to size × size; every texel is `fill` when the
// texture is absent, undecodable, of zero size or short of bytes, and a
// texel past the end of the data is `fill` too.
std::vector<std::uint8_t> square_texels(const std::optional<scene::TextureData>& texture, std::uint32_t size,
                                        std::array<std::uint8_t, 4> fill);

// "sky_layers_packed": red cirrus, green layer 3, blue layer 2, alpha cirrus,
// at the size of the first present layer, whose coverage stands in for the
// absent ones. None when no layer counts.
std::optional<scene::TextureData> pack_cloud_layers(const std::optional<scene::TextureData>& cirrus,
                                                    const std::optional<scene::TextureData>& layer3,
                                                    const std::optional<scene::TextureData>& layer2);

// "classic_sky_atlas", 768 × 256: detail, sun and moon at 256 × 256 side by
// side. None when all three are absent.
std::optional<scene::TextureData> classic_sky_atlas(const std::optional<scene::TextureData>& detail,
                                                    const std::optional<scene::TextureData>& sun,
                                                    const std::optional<scene::TextureData>& moon);

// "lake_frame_atlas", 512 × 512: frame p at 64 × 64 in column p mod 8, row
// p div 8; a missing frame is the flat normal. None when no frame is present.
std::optional<scene::TextureData> lake_frame_atlas(std::span<const std::optional<scene::TextureData>> frames);

// The map's environment textures from the art store.
scene::Environment environment(const art::Art& art);

// Square RGBA8 tiles of `side` texels laid side by side in one row: each
// output row holds that row of every tile in order.
std::vector<std::uint8_t> side_by_side(std::span<const std::vector<std::uint8_t>> tiles, std::uint32_t side);

// An RGBA8 texture without verdicts (test and builder helper).
scene::TextureData rgba_texture(std::string name, std::uint32_t width, std::uint32_t height,
                                std::vector<std::uint8_t> texels);

}  // namespace rw_render::environment
