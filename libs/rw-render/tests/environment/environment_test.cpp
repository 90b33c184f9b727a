#include "rw/render/environment/environment.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "rw/render/environment/shafts.hpp"
#include "scene/art_support.hpp"

namespace {

using rw_render::scene::TextureData;
using namespace rw_render::environment;
using Texel = std::array<std::uint8_t, 4>;

// A picture whose texel (x, y) is (x, y, seed, alpha(x, y)).
TextureData picture(std::uint32_t w, std::uint32_t h, std::uint8_t seed, std::uint8_t alpha = 255,
                    std::string name = "p") {
  std::vector<std::uint8_t> t;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      t.insert(t.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), seed,
                         static_cast<std::uint8_t>(alpha == 255 ? 255 : alpha + x)});
  return rgba_texture(std::move(name), w, h, std::move(t));
}

Texel texel_at(const TextureData& t, std::uint32_t x, std::uint32_t y) {
  const auto& b = **t.pixels.rgba_bytes();
  const std::size_t at = (std::size_t{y} * t.width + x) * 4;
  return {b[at], b[at + 1], b[at + 2], b[at + 3]};
}

Texel texel_of(const std::vector<std::uint8_t>& b, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * width + x) * 4;
  return {b[at], b[at + 1], b[at + 2], b[at + 3]};
}

TEST(SquareTexels, NearestTexelResizeWithFills) {
  constexpr Texel fill{1, 2, 3, 4};
  EXPECT_TRUE(square_texels(picture(8, 8, 0), 0, {1, 2, 3, 4}).empty());

  const auto half = square_texels(picture(128, 128, 9), 64, fill);
  ASSERT_EQ(half.size(), 64u * 64 * 4);
  EXPECT_EQ(texel_of(half, 64, 0, 0), (Texel{0, 0, 9, 255}));
  EXPECT_EQ(texel_of(half, 64, 5, 7), (Texel{10, 14, 9, 255}));  // every second texel and row
  EXPECT_EQ(texel_of(half, 64, 63, 63), (Texel{126, 126, 9, 255}));

  const auto up = square_texels(picture(2, 4, 9), 4, fill);  // wider: repeats columns
  EXPECT_EQ(texel_of(up, 4, 1, 3), (Texel{0, 3, 9, 255}));
  EXPECT_EQ(texel_of(up, 4, 3, 0), (Texel{1, 0, 9, 255}));

  TextureData zero = picture(2, 2, 0);
  zero.width = 0;
  TextureData short_of_bytes = picture(2, 2, 0);
  short_of_bytes.height = 3;
  for (const std::optional<TextureData>& t : {std::optional<TextureData>{}, std::optional{zero},
                                              std::optional{short_of_bytes}}) {
    const auto out = square_texels(t, 3, fill);
    ASSERT_EQ(out.size(), 36u);
    for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(texel_of(out, 3, i % 3, i / 3), fill);
  }
}

TEST(LakeFrameAtlas, FramesTileEightByEightWithFlatNormalsForMissingOnes) {
  EXPECT_FALSE(lake_frame_atlas(std::vector<std::optional<TextureData>>(64)));
  EXPECT_FALSE(lake_frame_atlas({}));

  std::vector<std::optional<TextureData>> frames{picture(64, 64, 1)};  // frame 0 alone, a short list
  const auto atlas = lake_frame_atlas(frames);
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->name, "lake_frame_atlas");
  EXPECT_EQ(atlas->width, 512u);
  EXPECT_EQ(atlas->height, 512u);
  EXPECT_FALSE(atlas->verdicts);
  EXPECT_EQ(texel_at(*atlas, 0, 0), (Texel{0, 0, 1, 255}));
  EXPECT_EQ(texel_at(*atlas, 63, 17), (Texel{63, 17, 1, 255}));
  for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{64, 0}, {0, 64}, {511, 511}, {300, 200}}) {
    EXPECT_EQ(texel_at(*atlas, x, y), (Texel{128, 128, 255, 255})) << x << "," << y;
  }

  frames.assign(64, std::nullopt);
  frames[10] = picture(128, 128, 2);  // column 2, row 1
  const auto scaled = lake_frame_atlas(frames);
  EXPECT_EQ(texel_at(*scaled, 128 + 3, 64 + 5), (Texel{6, 10, 2, 255}));
}

TEST(CloudLayers, EachLayerGivesItsCoverageChannelAtTheFirstLayersSize) {
  EXPECT_FALSE(pack_cloud_layers(std::nullopt, std::nullopt, std::nullopt));
  TextureData bad = picture(2, 2, 0);
  bad.width = 3;  // byte count not width × height × 4: does not count
  EXPECT_FALSE(pack_cloud_layers(bad, std::nullopt, std::nullopt));

  // Only layer 2, with a coverage in its alpha: all four channels carry it.
  const auto only2 = pack_cloud_layers(std::nullopt, std::nullopt, picture(3, 2, 7, 100));
  ASSERT_TRUE(only2);
  EXPECT_EQ(only2->name, "sky_layers_packed");
  EXPECT_EQ(std::pair(only2->width, only2->height), std::pair(3u, 2u));
  EXPECT_EQ(texel_at(*only2, 2, 1), (Texel{102, 102, 102, 102}));

  // Cirrus opaque (red counts), layer 3 half its size with alpha, layer 2 absent.
  const auto packed = pack_cloud_layers(picture(4, 4, 5), picture(2, 2, 5, 10), std::nullopt);
  ASSERT_TRUE(packed);
  EXPECT_EQ(std::pair(packed->width, packed->height), std::pair(4u, 4u));
  EXPECT_EQ(texel_at(*packed, 3, 1), (Texel{3, 11, 3, 3}));
  EXPECT_EQ(texel_at(*packed, 1, 3), (Texel{1, 10, 1, 1}));

  // A larger later layer is sampled down to the first layer's size.
  const auto down = pack_cloud_layers(std::nullopt, picture(2, 2, 5), picture(4, 4, 5, 20));
  EXPECT_EQ(texel_at(*down, 1, 1), (Texel{1, 1, 22, 1}));
}

TEST(ClassicSky, ThreeSquaresSideBySideWithTheirFills) {
  EXPECT_FALSE(classic_sky_atlas(std::nullopt, std::nullopt, std::nullopt));
  const auto atlas = classic_sky_atlas(std::nullopt, std::nullopt, picture(256, 256, 3));
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->name, "classic_sky_atlas");
  EXPECT_EQ(std::pair(atlas->width, atlas->height), std::pair(768u, 256u));
  EXPECT_EQ(texel_at(*atlas, 100, 40), (Texel{217, 217, 217, 255}));
  EXPECT_EQ(texel_at(*atlas, 256 + 100, 40), (Texel{255, 255, 255, 0}));
  EXPECT_EQ(texel_at(*atlas, 512 + 100, 40), (Texel{100, 40, 3, 255}));
}

TEST(GlareAtlas, HaloLeftFlareRightTransparentWhereMissing) {
  EXPECT_FALSE(rw_render::shafts::glare_atlas(std::nullopt, std::nullopt));
  const auto atlas = rw_render::shafts::glare_atlas(picture(128, 128, 4), std::nullopt);
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->name, "glare_atlas");
  EXPECT_EQ(std::pair(atlas->width, atlas->height), std::pair(512u, 256u));
  EXPECT_EQ(texel_at(*atlas, 11, 21), (Texel{5, 10, 4, 255}));
  EXPECT_EQ(texel_at(*atlas, 256 + 11, 21), (Texel{0, 0, 0, 0}));
  const auto flare_only = rw_render::shafts::glare_atlas(std::nullopt, picture(256, 256, 6));
  EXPECT_EQ(texel_at(*flare_only, 11, 21), (Texel{0, 0, 0, 0}));
  EXPECT_EQ(texel_at(*flare_only, 256 + 11, 21), (Texel{11, 21, 6, 255}));
}

TEST(Environment, TexturesFoundByStemInTheArtStore) {
  EXPECT_EQ(lake_frame_stem(5), "water/wm_0005");
  EXPECT_EQ(lake_frame_stem(63), "water/wm_0063");

  art_support::GameFolder game;
  art_support::add_minimal_tables(game);
  const auto tga = [](std::uint16_t w, std::uint16_t h, std::uint8_t shade) {
    return support::tga(w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, shade));
  };
  game.add("texture/waternormal2.tga", tga(4, 4, 90));
  game.add("texture/sky_moon.tga", tga(8, 8, 200));
  game.add("texture/sky_layer2.tga", tga(4, 2, 50));
  game.add("texture/water/wm_0001.tga", tga(64, 64, 30));
  const auto art = art_support::make_art(game);

  const auto env = environment(art);
  EXPECT_FALSE(env.water_normals[0]);
  ASSERT_TRUE(env.water_normals[1]);
  EXPECT_EQ(env.water_normals[1]->width, 4u);
  ASSERT_TRUE(env.cloud_layers);
  EXPECT_EQ(std::pair(env.cloud_layers->width, env.cloud_layers->height), std::pair(4u, 2u));
  EXPECT_EQ(texel_at(*env.cloud_layers, 0, 0), (Texel{50, 50, 50, 50}));
  EXPECT_FALSE(env.sky_layer);
  EXPECT_FALSE(env.stars);
  ASSERT_TRUE(env.classic_sky);
  EXPECT_EQ(texel_at(*env.classic_sky, 700, 10), (Texel{200, 200, 200, 200}));
  EXPECT_FALSE(env.glare);
  ASSERT_TRUE(env.lake_frames);
  EXPECT_EQ(texel_at(*env.lake_frames, 0, 0), (Texel{128, 128, 255, 255}));
  EXPECT_EQ(texel_at(*env.lake_frames, 64, 0), (Texel{30, 30, 30, 30}));
}

}  // namespace
