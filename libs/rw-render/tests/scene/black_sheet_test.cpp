#include "rw/render/scene/black_sheet.hpp"

#include <gtest/gtest.h>

#include "rw/image/block.hpp"
#include "rw/render/scene/texture.hpp"
#include "support.hpp"

using namespace rw_render::black_sheet;
using rw_render::scene::TexelVerdicts;
using rw_render::scene::TextureData;

namespace {

using Texel = std::array<std::uint8_t, 4>;

// One row of `count` copies of each texel, in order.
struct Row {
  std::vector<std::uint8_t> rgba;
  Row& add(std::size_t count, Texel t) {
    for (std::size_t i = 0; i < count; ++i) rgba.insert(rgba.end(), t.begin(), t.end());
    return *this;
  }
  std::uint32_t width() const { return static_cast<std::uint32_t>(rgba.size() / 4); }
  bool black() const { return is_black_sheet_texels(rgba, width(), 1); }
  bool decal() const { return is_ground_decal_sheet_texels(rgba, width(), 1); }
  TextureData texture() const { return support::rgba_texture("sheet", width(), 1, rgba); }
};

constexpr Texel kClear{0, 0, 0, 0};
constexpr Texel kOpaque{255, 255, 255, 255};
constexpr Texel kFaintDark{50, 50, 50, 10};     // R + G + B = 150
constexpr Texel kFaintBright{60, 60, 60, 10};   // 180

}  // namespace

TEST(BlackSheet, TexelTestCountsFaintDarkAndTransparentTexels) {
  // 96 faint texels, 77 of them dark: 77 ≥ 96 × 0.8 = 76.8.
  EXPECT_TRUE(Row().add(1, kClear).add(77, kFaintDark).add(19, kFaintBright).add(3, kOpaque).black());
  EXPECT_FALSE(Row().add(1, kClear).add(76, kFaintDark).add(20, kFaintBright).black());
  EXPECT_FALSE(Row().add(1, kClear).add(95, kFaintDark).black());  // too few faint texels
  EXPECT_FALSE(Row().add(96, kFaintDark).add(4, kOpaque).black());  // nothing transparent

  // Faint ends at alpha 48; dark ends below a sum of 153.
  EXPECT_TRUE(Row().add(1, kClear).add(96, {50, 50, 50, 48}).black());
  EXPECT_FALSE(Row().add(1, kClear).add(96, {50, 50, 50, 49}).black());
  EXPECT_TRUE(Row().add(1, kClear).add(96, {50, 50, 52, 1}).black());
  EXPECT_FALSE(Row().add(1, kClear).add(96, {51, 51, 51, 1}).black());

  // The bytes must be exactly the size given.
  Row row;
  row.add(1, kClear).add(96, kFaintDark);
  EXPECT_FALSE(is_black_sheet_texels(row.rgba, row.width() + 1, 1));
  EXPECT_FALSE(is_black_sheet_texels(row.rgba, 0, 0));
  EXPECT_FALSE(is_black_sheet_texels({}, 0, 1));
}

TEST(BlackSheet, GroundDecalBoundsAreInclusive) {
  // 20 texels: half uncovered, 6 of the 10 covered ones opaque, mean 110.
  const Texel opaque110{110, 110, 110, 255};
  const Texel soft110{110, 110, 110, 128};
  EXPECT_TRUE(Row().add(10, kClear).add(6, opaque110).add(4, soft110).decal());
  EXPECT_FALSE(Row().add(10, kClear).add(7, opaque110).add(3, soft110).decal());
  EXPECT_FALSE(Row().add(10, kClear).add(6, opaque110).add(3, soft110).add(1, {113, 110, 110, 128}).decal());
  EXPECT_FALSE(Row().add(11, kClear).add(5, opaque110).add(4, soft110).decal());

  EXPECT_FALSE(Row().add(4, opaque110).decal());  // nothing transparent
  EXPECT_FALSE(Row().add(4, kClear).decal());     // nothing covered
  EXPECT_FALSE(is_ground_decal_sheet_texels(Row().add(2, soft110).rgba, 0, 1));
}

TEST(BlackSheet, TextureTestsUseStoredVerdictsThenTexels) {
  // Mostly opaque white around the faint dark texels: no ground decal.
  const Row sheet = Row().add(1, kClear).add(96, kFaintDark).add(150, kOpaque);
  TextureData t = sheet.texture();
  EXPECT_TRUE(is_black_sheet(t));
  EXPECT_FALSE(is_ground_decal_sheet(t));
  // Without the white, the same texels also make a ground decal.
  EXPECT_TRUE(is_ground_decal_sheet(Row().add(1, kClear).add(96, kFaintDark).texture()));
  t.verdicts = TexelVerdicts{};
  EXPECT_FALSE(is_black_sheet(t));
  t.verdicts->ground_decal_sheet = true;
  EXPECT_TRUE(is_ground_decal_sheet(t));

  // Opaque or empty RGBA pixels, and block images without transparency, are
  // rejected before any texel is read; undecodable blocks are no sheets.
  EXPECT_FALSE(is_black_sheet(Row().add(100, kOpaque).texture()));
  EXPECT_FALSE(is_black_sheet(support::rgba_texture("empty", 0, 0, {})));
  rw_image::BlockImage image;
  image.levels.push_back({{1, 2, 3}, 4, 4});
  image.width = image.height = 4;
  image.has_partial = true;
  const TextureData broken = TextureData::from_blocks("broken", image).value();
  EXPECT_FALSE(is_black_sheet(broken));
  EXPECT_FALSE(is_ground_decal_sheet(broken));

  // The verdicts take their sheet flags from these tests.
  EXPECT_EQ(TexelVerdicts::from_texels(sheet.texture()), (TexelVerdicts{false, false, false, false, true}));
  const Row decal = Row().add(10, kClear).add(6, {110, 110, 110, 255}).add(4, {110, 110, 110, 128});
  const TexelVerdicts v = TexelVerdicts::from_texels(decal.texture());
  EXPECT_TRUE(v.ground_decal_sheet);
  EXPECT_FALSE(v.black_sheet);
}
