#include <gtest/gtest.h>

#include <initializer_list>

#include "fixture.hpp"
#include "rw/core/fnv.hpp"
#include "rw/image/bcn.hpp"
#include "rw/image/block.hpp"

using namespace rw_image;
using fixture::Bytes;
using Rgba = std::array<std::uint8_t, 4>;

namespace {

// Writes the fields of one BC7 block from its least significant bit up.
struct Bc7Writer {
  std::array<std::uint8_t, 16> bytes{};
  unsigned pos = 0;
  Bc7Writer& put(unsigned value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i, ++pos) {
      if ((value >> i) & 1u) bytes[pos / 8] |= static_cast<std::uint8_t>(1u << (pos % 8));
    }
    return *this;
  }
  Bc7Writer& each(std::initializer_list<unsigned> values, unsigned bits) {
    for (unsigned v : values) put(v, bits);
    return *this;
  }
  // Sixteen indices; the texels in `anchors` have one bit less.
  Bc7Writer& indices(const std::array<unsigned, 16>& idx, unsigned bits, std::initializer_list<unsigned> anchors) {
    for (unsigned i = 0; i < 16; ++i) {
      bool anchor = false;
      for (unsigned a : anchors) anchor |= a == i;
      put(idx[i], anchor ? bits - 1 : bits);
    }
    return *this;
  }
  std::array<Rgba, 16> decode() const {
    EXPECT_EQ(pos, 128u) << "block layout";
    return bcn::bc7_block(bytes.data());
  }
};

Rgba px(int r, int g, int b, int a) {
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
          static_cast<std::uint8_t>(a)};
}

// xorshift32, as the reference run that produced the digests below.
struct Random {
  std::uint32_t x = 0x9E3779B9u;
  std::uint8_t next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<std::uint8_t>(x);
  }
};

Bytes random_blocks(std::size_t count, std::size_t size, bool bc7) {
  Random rng;
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < size; ++k) out.push_back(rng.next());
    if (bc7) {
      const unsigned mode = i % 8;
      auto& first = out[out.size() - size];
      first = static_cast<std::uint8_t>((first & (0xFFu << (mode + 1))) | (1u << mode));
    }
  }
  return out;
}

Bytes decode_level(PixelFormat format, const Bytes& blocks, std::uint32_t w, std::uint32_t h) {
  BlockImage img;
  img.format = format;
  img.width = w;
  img.height = h;
  img.levels.push_back({blocks, w, h});
  return img.decode_mip0().value().rgba;
}

}  // namespace

// One block per mode, laid out field by field; the expected texels follow
// from the endpoint widening, the p-bits and the weight tables.
TEST(Bc7, Mode0ThreeSubsetsWithEndpointPBits) {
  // Partition 0: subsets 0,0,1,1 / 0,0,1,1 / 0,2,2,1 / 2,2,2,2; anchors 3 and 15.
  std::array<unsigned, 16> idx{};
  idx[1] = 7;
  idx[15] = 3;
  auto t = Bc7Writer{}
               .put(1, 1)
               .put(0, 4)
               .each({15, 0, 0, 0, 0, 15}, 4)  // red of s0e0, s0e1, s1e0, s1e1, s2e0, s2e1
               .each({0, 0, 15, 0, 0, 15}, 4)  // green
               .each({0, 0, 0, 0, 15, 15}, 4)  // blue
               .each({1, 0, 0, 0, 1, 1}, 1)    // p-bits
               .indices(idx, 3, {0, 3, 15})
               .decode();
  EXPECT_EQ(t[0], px(255, 8, 8, 255));   // 5-bit 31 -> 255, 5-bit 1 -> 8
  EXPECT_EQ(t[1], px(0, 0, 0, 255));     // index 7: the second endpoint
  EXPECT_EQ(t[2], px(0, 247, 0, 255));   // subset 1, 5-bit 30 -> 247
  EXPECT_EQ(t[9], px(8, 8, 255, 255));   // subset 2
  EXPECT_EQ(t[15], px(112, 112, 255, 255));  // anchor index 3 of 3 bits: weight 27
}

TEST(Bc7, Mode1SharedPBits) {
  // Partition 13: rows 0-1 subset 0, rows 2-3 subset 1; anchor 15.
  std::array<unsigned, 16> idx{};
  idx[1] = 4;
  idx[8] = 7;
  idx[15] = 3;
  auto t = Bc7Writer{}
               .put(0b10, 2)
               .put(13, 6)
               .each({63, 0, 0, 0}, 6)
               .each({0, 0, 0, 0}, 6)
               .each({0, 0, 0, 63}, 6)
               .each({1, 0}, 1)  // one p-bit per subset
               .indices(idx, 3, {0, 15})
               .decode();
  EXPECT_EQ(t[0], px(255, 2, 2, 255));
  EXPECT_EQ(t[1], px(109, 2, 2, 255));  // weight 37
  EXPECT_EQ(t[8], px(0, 0, 253, 255));
  EXPECT_EQ(t[15], px(0, 0, 107, 255));  // weight 27
}

TEST(Bc7, Mode2ThreeSubsetsTwoBitIndices) {
  // Partition 8: rows 0-1 subset 0, row 2 subset 1, row 3 subset 2; anchors 8 and 15.
  std::array<unsigned, 16> idx{};
  idx[1] = 1;
  idx[8] = 1;
  idx[12] = 3;
  idx[15] = 1;
  auto t = Bc7Writer{}
               .put(0b100, 3)
               .put(8, 6)
               .each({31, 0, 0, 0, 16, 31}, 5)
               .each({0, 31, 0, 0, 16, 31}, 5)
               .each({0, 0, 31, 0, 16, 31}, 5)
               .indices(idx, 2, {0, 8, 15})
               .decode();
  EXPECT_EQ(t[0], px(255, 0, 0, 255));
  EXPECT_EQ(t[1], px(171, 84, 0, 255));  // weight 21
  EXPECT_EQ(t[8], px(0, 0, 171, 255));
  EXPECT_EQ(t[12], px(255, 255, 255, 255));
  EXPECT_EQ(t[15], px(172, 172, 172, 255));  // 132 and 255 at weight 21
}

TEST(Bc7, Mode3TwoSubsetsSevenBitEndpoints) {
  std::array<unsigned, 16> idx{};
  idx[1] = 2;
  idx[15] = 1;
  auto t = Bc7Writer{}
               .put(0b1000, 4)
               .put(13, 6)
               .each({127, 0, 1, 127}, 7)
               .each({0, 0, 2, 127}, 7)
               .each({64, 0, 3, 127}, 7)
               .each({1, 0, 0, 1}, 1)
               .indices(idx, 2, {0, 15})
               .decode();
  EXPECT_EQ(t[0], px(255, 1, 129, 255));
  EXPECT_EQ(t[1], px(84, 0, 42, 255));  // weight 43 toward black
  EXPECT_EQ(t[8], px(2, 4, 6, 255));
  EXPECT_EQ(t[15], px(85, 86, 88, 255));
}

TEST(Bc7, Mode4RotationAndIndexSelector) {
  std::array<unsigned, 16> two{}, three{};
  two[1] = 1;
  three[1] = 7;
  auto block = [&](unsigned rotation, unsigned selector) {
    return Bc7Writer{}
        .put(0b10000, 5)
        .put(rotation, 2)
        .put(selector, 1)
        .each({31, 0}, 5)
        .each({0, 0}, 5)
        .each({0, 31}, 5)
        .each({0, 63}, 6)
        .indices(two, 2, {0})
        .indices(three, 3, {0})
        .decode();
  };
  // Colour from the 2-bit indices, alpha from the 3-bit ones.
  auto plain = block(0, 0);
  EXPECT_EQ(plain[0], px(255, 0, 0, 0));
  EXPECT_EQ(plain[1], px(171, 0, 84, 255));
  // Selector: colour from the 3-bit indices; rotation 1 swaps alpha and red.
  auto turned = block(1, 1);
  EXPECT_EQ(turned[0], px(0, 0, 0, 255));
  EXPECT_EQ(turned[1], px(84, 0, 255, 0));
}

TEST(Bc7, Mode5SeparateAlphaWithRotation) {
  std::array<unsigned, 16> colour{}, alpha{};
  colour[1] = 2;
  alpha[1] = 3;
  auto t = Bc7Writer{}
               .put(0b100000, 6)
               .put(3, 2)  // swap alpha and blue
               .each({127, 0}, 7)
               .each({0, 127}, 7)
               .each({0, 0}, 7)
               .each({0, 200}, 8)
               .indices(colour, 2, {0})
               .indices(alpha, 2, {0})
               .decode();
  EXPECT_EQ(t[0], px(255, 0, 0, 0));
  EXPECT_EQ(t[1], px(84, 171, 200, 0));
}

TEST(Bc7, Mode6FourBitIndices) {
  std::array<unsigned, 16> idx{};
  for (unsigned i = 0; i < 16; ++i) idx[i] = i;
  auto t = Bc7Writer{}
               .put(0b1000000, 7)
               .each({0, 127}, 7)
               .each({0, 63}, 7)
               .each({0, 0}, 7)
               .each({0, 127}, 7)
               .each({0, 1}, 1)
               .indices(idx, 4, {0})
               .decode();
  EXPECT_EQ(t[0], px(0, 0, 0, 0));
  EXPECT_EQ(t[5], px(84, 42, 0, 84));  // weight 21
  EXPECT_EQ(t[15], px(255, 127, 1, 255));
}

TEST(Bc7, Mode7TwoSubsetsWithAlpha) {
  std::array<unsigned, 16> idx{};
  idx[15] = 1;
  auto t = Bc7Writer{}
               .put(0b10000000, 8)
               .put(13, 6)
               .each({31, 0, 0, 0}, 5)
               .each({0, 0, 0, 0}, 5)
               .each({0, 0, 31, 0}, 5)
               .each({31, 0, 16, 0}, 5)
               .each({1, 0, 0, 1}, 1)
               .indices(idx, 2, {0, 15})
               .decode();
  EXPECT_EQ(t[0], px(255, 4, 4, 255));
  EXPECT_EQ(t[9], px(0, 0, 251, 130));
  EXPECT_EQ(t[15], px(1, 1, 170, 89));
}

TEST(Bc7, ReservedModeIsTransparentBlack) {
  std::array<std::uint8_t, 16> block{};
  block[5] = 0xFF;
  for (const auto& t : bcn::bc7_block(block.data())) EXPECT_EQ(t, px(0, 0, 0, 0));
}

TEST(Bc4Bc5, PalettesRoundDownAndChannelsSpread) {
  // a0 > a1: six between values; a0 <= a1: four, then 0 and 255.
  const std::uint8_t idx[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes bc4 = fixture::bc3_alpha(200, 20, idx);
  auto t = decode_level(PixelFormat::bc4(), bc4, 4, 4);
  const int high[8] = {200, 20, 174, 148, 122, 97, 71, 45};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(t[4 * i], high[i]) << i;
    EXPECT_EQ(t[4 * i + 1], high[i]);
    EXPECT_EQ(t[4 * i + 2], high[i]);
    EXPECT_EQ(t[4 * i + 3], 255);
  }
  Bytes bc5 = fixture::bc3_alpha(20, 200, idx);
  fixture::append(bc5, fixture::bc3_alpha(200, 20, idx));
  t = decode_level(PixelFormat::bc5(), bc5, 4, 4);
  const int low[8] = {20, 200, 56, 92, 128, 164, 0, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ((Rgba{t[4 * i], t[4 * i + 1], t[4 * i + 2], t[4 * i + 3]}),
                                        px(low[i], high[i], 0, 255)) << i;
}

// Pseudo-random blocks against digests of a reference decoder's output for
// the same blocks: 32 blocks of each BC7 mode, and BC4 and BC5.
TEST(Bc4Bc5Bc7, MatchReferenceDecoder) {
  EXPECT_EQ(rw_core::fnv1a64(decode_level(PixelFormat::bc7(), random_blocks(256, 16, true), 64, 64)), 0xedb8e61c78344ecdull);
  EXPECT_EQ(rw_core::fnv1a64(decode_level(PixelFormat::bc4(), random_blocks(256, 8, false), 64, 64)), 0x88a3b3977bcfa218ull);
  EXPECT_EQ(rw_core::fnv1a64(decode_level(PixelFormat::bc5(), random_blocks(256, 16, false), 64, 64)), 0xf95688b7b0f35834ull);
}

TEST(Bc4Bc5Bc7, ShortBlockDataFails) {
  std::vector<std::uint32_t> out(8 * 4);
  EXPECT_EQ(bcn::decode_bc7(Bytes(31), 8, 4, out), "block data holds 31 bytes, 32 needed");
  EXPECT_EQ(bcn::decode_bc4(Bytes(16), 8, 4, out), std::nullopt);
  Bytes rgba(8 * 4 * 4);
  auto r = decode_rows(PixelFormat::bc5(), Bytes(16), 8, 4, rgba);
  EXPECT_EQ(r.error().context(), (std::vector<std::string>{"ktx2", "block decode: block data holds 16 bytes, 32 needed"}));
}
