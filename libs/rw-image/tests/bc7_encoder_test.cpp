#include "rw/image/bc7_encoder.hpp"

#include <gtest/gtest.h>

#include "pictures.hpp"
#include "rw/image/bc_encode.hpp"
#include "rw/image/bcn.hpp"
#include "rw/image/block.hpp"

using namespace rw_image;
using bc_encode::Bc7Profile;
using pictures::Kind;

namespace {

Bytes decode(const Bytes& blocks, std::uint32_t w, std::uint32_t h) {
  BlockImage image;
  image.levels.push_back({blocks, w, h});
  image.format = PixelFormat::bc7();
  image.width = w, image.height = h;
  auto decoded = image.decode_mip0();
  EXPECT_TRUE(decoded.ok());
  return decoded.ok() ? decoded->rgba : Bytes{};
}

Bytes encode(const Bytes& texels, std::uint32_t w, std::uint32_t h, const Bc7Profile& p, unsigned threads = 1) {
  return bc7_encoder::compress(p, {texels, w, h, w * 4}, threads);
}

}  // namespace

TEST(Bc7Encoder, QualityOfBothProfilesOnVariedPictures) {
  struct Case {
    Kind kind;
    bool alpha;
    double min_psnr;
  };
  // Smooth content must reach 40 dB; independent noise in all three channels
  // is the worst case of a line-fitting format.
  const Case cases[] = {{Kind::Gradient, false, 40}, {Kind::Waves, false, 40},  {Kind::Noise, false, 24},
                        {Kind::Stripes, false, 34},  {Kind::Cutout, true, 34},  {Kind::SoftAlpha, true, 40},
                        {Kind::Gradient, true, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(pictures::name(c.kind));
    const std::uint32_t w = 64, h = 64;
    Bytes src = pictures::make(c.kind, w, h);
    Bytes out = decode(encode(src, w, h, c.alpha ? bc_encode::alpha_profile() : bc_encode::opaque_profile()), w, h);
    EXPECT_GE(pictures::psnr(src, out, c.alpha ? 4 : 3), c.min_psnr);
  }
}

TEST(Bc7Encoder, OpaqueProfileDecodesAlphaAsFullAndIgnoresSourceAlpha) {
  Bytes src = pictures::make(Kind::SoftAlpha, 32, 32);
  Bytes out = decode(encode(src, 32, 32, bc_encode::opaque_profile()), 32, 32);
  for (std::size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 255) << i;
  EXPECT_GE(pictures::psnr(src, out, 3), 38);
}

TEST(Bc7Encoder, SameBytesWhateverTheThreadCount) {
  Bytes src = pictures::make(Kind::Waves, 64, 64);
  for (const Bc7Profile& p : {bc_encode::opaque_profile(), bc_encode::alpha_profile()}) {
    Bytes one = encode(src, 64, 64, p, 1);
    EXPECT_EQ(one, encode(src, 64, 64, p, 4));
    EXPECT_EQ(one, encode(src, 64, 64, p, 1));
  }
}

// Each mode family alone must produce blocks that decode close to the source:
// this checks the bit layout, the anchor swaps and the rotations of every
// mode the compressor writes.
TEST(Bc7Encoder, EveryModeFamilyWritesDecodableBlocks) {
  struct Case {
    const char* what;
    std::array<bool, 4> groups;
    Kind kind;
    bool alpha;
    std::uint32_t skip1, skip3, skip7;
    bool skip2;
    int expect_mode;  // lowest mode bit of the first block
    double min_psnr;
  };
  const Case cases[] = {
      {"mode 6", {false, false, false, true}, Kind::Gradient, false, 12, 8, 0, true, 6, 32},
      {"mode 1", {false, true, false, false}, Kind::Stripes, false, 12, 0, 0, true, 1, 28},
      {"mode 3", {false, true, false, false}, Kind::Stripes, false, 0, 8, 0, true, 3, 28},
      {"mode 0", {true, false, false, false}, Kind::Stripes, false, 0, 0, 0, true, 0, 25},
      {"mode 2", {true, false, false, false}, Kind::Stripes, false, 0, 0, 0, false, -1, 25},
      {"modes 4/5", {false, false, true, false}, Kind::SoftAlpha, true, 0, 0, 0, true, -1, 33},
      {"mode 7", {false, true, false, false}, Kind::Cutout, true, 0, 0, 4, true, -1, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bc7Profile p = c.alpha ? bc_encode::alpha_profile() : bc_encode::opaque_profile();
    p.mode_groups = c.groups;
    p.fast_skip_mode1 = c.skip1, p.fast_skip_mode3 = c.skip3, p.fast_skip_mode7 = c.skip7;
    p.skip_mode2 = c.skip2;
    Bytes src = pictures::make(c.kind, 32, 32);
    Bytes blocks = encode(src, 32, 32, p);
    if (c.expect_mode >= 0) {
      for (std::size_t b = 0; b < blocks.size(); b += 16) {
        ASSERT_EQ(blocks[b] & ((2u << c.expect_mode) - 1), 1u << c.expect_mode) << "block " << b / 16;
      }
    }
    EXPECT_GE(pictures::psnr(src, decode(blocks, 32, 32), c.alpha ? 4 : 3), c.min_psnr);
  }
}

TEST(Bc7Encoder, ShortSurfaceReadsOpaqueBlack) {
  Bytes src(4 * 4 * 4 - 4 * 4, 200);  // the last row is missing
  Bytes out = decode(encode(src, 4, 4, bc_encode::opaque_profile()), 4, 4);
  for (std::size_t k = 12; k < 16; ++k) {
    EXPECT_LE(out[k * 4], 8) << k;
    EXPECT_GE(out[4], 190);
  }
}

TEST(Bc7Encoder, OneColourBlocksRoundTripExactly) {
  // Colours whose channels no single stored endpoint reaches, mixed parities,
  // the extremes and partial alpha; then every value in every channel.
  std::vector<std::array<std::uint8_t, 4>> colours = {
      {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},     {0, 0, 0, 255},   {128, 128, 128, 255},
      {0x12, 0x34, 0x56, 255}, {255, 255, 255, 255}, {0, 0, 0, 0},  {127, 129, 1, 255}, {255, 255, 255, 128},
      {0x33, 0x66, 0xCC, 0x7F}, {3, 2, 1, 1},     {200, 100, 50, 0},   {254, 1, 128, 254}};
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    colours.push_back({b, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v ^ 0x5A), b});
  }
  for (const auto& colour : colours) {
    SCOPED_TRACE(::testing::Message() << int(colour[0]) << "," << int(colour[1]) << "," << int(colour[2]) << ","
                                      << int(colour[3]));
    Bytes block;
    for (int k = 0; k < 16; ++k) block.insert(block.end(), colour.begin(), colour.end());
    EXPECT_EQ(decode(bc_encode::encode_bc7(block, 4, 4, true, bc7_encoder::compressor(1)), 4, 4), block);
    Bytes opaque = block;
    for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    EXPECT_EQ(decode(bc_encode::encode_bc7(block, 4, 4, false, bc7_encoder::compressor(1)), 4, 4), opaque);
  }
}
