#include "rw/render/terrain/ground_bc7.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rw/image/bc7_encoder.hpp"
#include "rw/image/bc_encode.hpp"

using namespace rw_render::ground_bc7;

namespace {

// A BC1 block from its layout: two RGB565 endpoints and 16 two-bit indices.
Block8 bc1_block(std::uint16_t c0, std::uint16_t c1, const std::array<std::uint8_t, 16>& indices) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < 16; ++i) bits |= std::uint32_t{indices[i]} << (2 * i);
  return {static_cast<std::uint8_t>(c0), static_cast<std::uint8_t>(c0 >> 8), static_cast<std::uint8_t>(c1),
          static_cast<std::uint8_t>(c1 >> 8), static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

std::array<std::uint8_t, 16> colour_indices(const Block16& block) {
  const std::uint32_t bits = std::uint32_t{block[12]} | (std::uint32_t{block[13]} << 8) |
                             (std::uint32_t{block[14]} << 16) | (std::uint32_t{block[15]} << 24);
  std::array<std::uint8_t, 16> out{};
  for (std::size_t i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>((bits >> (2 * i)) & 3);
  return out;
}

std::array<std::uint8_t, 16> alpha_indices(const Block16& block) {
  std::uint64_t bits = 0;
  for (std::size_t b = 0; b < 6; ++b) bits |= std::uint64_t{block[2 + b]} << (8 * b);
  std::array<std::uint8_t, 16> out{};
  for (std::size_t i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>((bits >> (3 * i)) & 7);
  return out;
}

std::vector<std::uint8_t> solid_picture(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> texel) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) out.insert(out.end(), texel.begin(), texel.end());
  return out;
}

}  // namespace

TEST(GroundBlocks, FourColourBc1KeepsItsColourBlockAndIsOpaque) {
  const Block8 bc1 = bc1_block(0xF800, 0x001F, {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1, 2, 2, 3, 3});
  const Block16 as_bc2 = bc1_in_16(bc1, true);
  const Block16 as_bc3 = bc1_in_16(bc1, false);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(as_bc2[i], 0xFF);
    EXPECT_EQ(as_bc2[8 + i], bc1[i]);
    EXPECT_EQ(as_bc3[8 + i], bc1[i]);
  }
  EXPECT_EQ((Block8{as_bc3[0], as_bc3[1], as_bc3[2], as_bc3[3], as_bc3[4], as_bc3[5], as_bc3[6], as_bc3[7]}),
            (Block8{255, 255, 0, 0, 0, 0, 0, 0}));
}

TEST(GroundBlocks, ThreeColourBc1SwapsEndpointsAndRemapsIndices) {
  std::array<std::uint8_t, 16> idx{};
  idx[1] = 1;
  idx[2] = 2;
  idx[5] = 3;
  const Block8 bc1 = bc1_block(0x001F, 0xF800, idx);
  const Block16 as_bc2 = bc1_in_16(bc1, true);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(as_bc2[k], k == 2 ? 0x0F : 0xFF) << k;
  EXPECT_EQ(as_bc2[8], 0x00);
  EXPECT_EQ(as_bc2[9], 0xF8);
  EXPECT_EQ(as_bc2[10], 0x1F);
  EXPECT_EQ(as_bc2[11], 0x00);
  std::array<std::uint8_t, 16> want{};
  want.fill(1);  // old index 0 -> 1
  want[1] = 0;   // old 1 -> 0
  want[2] = 2;   // old 2 -> 2
  want[5] = 0;   // old 3 -> 0, transparent
  EXPECT_EQ(colour_indices(as_bc2), want);

  const Block16 as_bc3 = bc1_in_16(bc1, false);
  EXPECT_EQ(as_bc3[0], 255);
  EXPECT_EQ(as_bc3[1], 0);
  const auto a = alpha_indices(as_bc3);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(a[i], i == 5 ? 1 : 0) << i;
  EXPECT_EQ(colour_indices(as_bc3), want);
}

TEST(GroundBlocks, EqualEndpointsGiveIndexZeroButKeepTransparency) {
  const Block8 bc1 = bc1_block(0x1234, 0x1234, {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 3});
  const Block16 out = bc1_in_16(bc1, true);
  EXPECT_EQ(colour_indices(out), (std::array<std::uint8_t, 16>{}));
  EXPECT_EQ(out[1], 0xF0);  // texel 2 opaque, texel 3 transparent
  EXPECT_EQ(out[7], 0x00);  // texels 14 and 15 transparent
}

TEST(GroundBlocks, InterpolatedAlphaIndices) {
  for (std::uint8_t v : {0, 1, 128, 255}) {
    std::array<std::uint8_t, 16> same;
    same.fill(v);
    EXPECT_EQ(alpha8(same), (Block8{v, v, 0, 0, 0, 0, 0, 0}));
  }
  struct Case {
    std::uint8_t value;
    std::uint8_t index;
  };
  // Between max 7 and min 0: q = floor((7 (7 - a) + 3) / 7), index 0 for q = 0,
  // 1 for q = 7, else q + 1.
  const Case cases[] = {{7, 0}, {0, 1}, {6, 2}, {5, 3}, {4, 4}, {3, 5}, {2, 6}, {1, 7}};
  std::array<std::uint8_t, 16> values{};
  for (std::size_t i = 0; i < 8; ++i) values[i] = values[i + 8] = cases[i].value;
  const Block8 block = alpha8(values);
  EXPECT_EQ(block[0], 7);
  EXPECT_EQ(block[1], 0);
  Block16 wide{};
  std::copy(block.begin(), block.end(), wide.begin());
  const auto got = alpha_indices(wide);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(got[i], cases[i % 8].index) << int{cases[i % 8].value};
  // Rounding half up: with max 255 and min 0, alpha 146 is 7 x 109 / 255 = 2.99
  // steps from max and takes index 4.
  std::array<std::uint8_t, 16> wide_values{};
  wide_values[0] = 255;
  wide_values[1] = 146;
  Block16 w{};
  const Block8 wb = alpha8(wide_values);
  std::copy(wb.begin(), wb.end(), w.begin());
  EXPECT_EQ(alpha_indices(w)[1], 4);
}

TEST(GroundBlocks, Bc2AlphaNibblesBecomeBc3Alpha) {
  Block16 bc2{};
  for (std::size_t k = 0; k < 8; ++k) bc2[k] = 0x88;
  for (std::size_t k = 8; k < 16; ++k) bc2[k] = static_cast<std::uint8_t>(k * 3);
  Block16 out = bc2_in_bc3(bc2);
  EXPECT_EQ(out[0], 136);
  EXPECT_EQ(out[1], 136);
  for (std::size_t k = 8; k < 16; ++k) EXPECT_EQ(out[k], bc2[k]);
  bc2[0] = 0x8F;  // texel 0 from the low nibble (15), texel 1 from the high (8)
  out = bc2_in_bc3(bc2);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 136);
  const auto idx = alpha_indices(out);
  EXPECT_EQ(idx[0], 0);
  for (std::size_t i = 1; i < 16; ++i) EXPECT_EQ(idx[i], 1) << i;
}

TEST(GroundBc7, EncodeGivesLevelsDownToFourTexels) {
  EXPECT_FALSE(encode(solid_picture(2, 2, {1, 2, 3, 255}), 2, 2));
  EXPECT_FALSE(encode(std::vector<std::uint8_t>(63), 4, 4)) << "wrong byte count";

  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x)
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), 90,
                               static_cast<std::uint8_t>(x < 8 ? 0 : 255)});
  const auto image = encode(rgba, 64, 64);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->format, rw_image::PixelFormat::bc7());
  EXPECT_EQ(image->width, 64u);
  ASSERT_EQ(image->levels.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const std::uint32_t s = 64u >> i;
    EXPECT_EQ(image->levels[i].width, s);
    EXPECT_EQ(image->levels[i].height, s);
    EXPECT_EQ(image->levels[i].bytes.size(), std::size_t{s / 4} * (s / 4) * 16);
  }
  EXPECT_EQ(image->levels[0].bytes,
            rw_image::bc_encode::encode_bc7(rgba, 64, 64, true, rw_image::bc7_encoder::compressor()));
  EXPECT_TRUE(image->has_transparent);
  EXPECT_TRUE(image->has_opaque);
  EXPECT_FALSE(image->has_partial);

  const auto wide = encode(solid_picture(16, 4, {5, 5, 5, 255}), 16, 4);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->levels.size(), 1u) << "8 x 2 has a side below 4";
}

namespace {

// The colour as rw-image's encoder gives it back after one 4 x 4 block.
std::vector<std::uint8_t> round_trip(std::uint32_t colour) {
  const std::array<std::uint8_t, 4> texel{static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                          static_cast<std::uint8_t>(colour >> 16),
                                          static_cast<std::uint8_t>(colour >> 24)};
  const auto picture = solid_picture(4, 4, texel);
  rw_image::BlockImage one;
  one.format = rw_image::PixelFormat::bc7();
  one.width = one.height = 4;
  one.levels.push_back({rw_image::bc_encode::encode_bc7(picture, 4, 4, texel[3] < 255,
                                                        rw_image::bc7_encoder::compressor(1)),
                        4, 4});
  const auto decoded = one.decode_mip0();
  return decoded ? decoded->rgba : std::vector<std::uint8_t>{};
}

}  // namespace

TEST(GroundBc7, FlatGivesLevelsOnlyForExactlyEncodedColours) {
  // Opaque and translucent colours; flat answers exactly when the encoded
  // block decodes back to the colour, and then repeats that one block.
  const std::uint32_t colours[] = {0xFFFFFFFF, 0x00000000, 0xFF818181, 0xFF7F7F7F, 0xFF0000FF, 0xFF00FF00,
                                   0xFFFF0000, 0xFF000000, 0xFF808080, 0xFF123456, 0x80FFFFFF, 0x7F3366CC,
                                   0x01010203};
  std::size_t exact = 0;
  for (std::uint32_t colour : colours) {
    const auto image = flat(colour, 16);
    const auto back = round_trip(colour);
    const std::uint8_t a = static_cast<std::uint8_t>(colour >> 24);
    bool same = back.size() == 64;
    for (std::size_t i = 0; same && i < 64; ++i) same = back[i] == static_cast<std::uint8_t>(colour >> (8 * (i % 4)));
    ASSERT_EQ(image.has_value(), same) << std::hex << colour;
    if (!image) continue;
    ++exact;
    ASSERT_EQ(image->levels.size(), 3u);
    const std::size_t copies[] = {16, 4, 1};
    const auto& block = image->levels[2].bytes;
    ASSERT_EQ(block.size(), 16u);
    for (std::size_t l = 0; l < 3; ++l) {
      EXPECT_EQ(image->levels[l].width, 16u >> l);
      EXPECT_EQ(image->levels[l].height, 16u >> l);
      ASSERT_EQ(image->levels[l].bytes.size(), copies[l] * 16);
      for (std::size_t c = 0; c < copies[l]; ++c)
        EXPECT_TRUE(std::equal(block.begin(), block.end(), image->levels[l].bytes.begin() + c * 16));
    }
    EXPECT_EQ(image->has_transparent, a == 0);
    EXPECT_EQ(image->has_opaque, a == 255);
    EXPECT_EQ(image->has_partial, a != 0 && a != 255);
  }
  EXPECT_EQ(exact, std::size(colours)) << "every flat colour encodes exactly";
  const auto tiny = flat(0xFFFFFFFF, 2);
  ASSERT_TRUE(tiny);
  EXPECT_TRUE(tiny->levels.empty());
  EXPECT_EQ(tiny->width, 2u);
}
