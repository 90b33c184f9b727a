#include <gtest/gtest.h>

#include <thread>

#include "fixture.hpp"
#include "rw/image/block.hpp"
#include "rw/image/ktx2.hpp"

using namespace rw_image;
using fixture::Bytes;
using fixture::lines;
using L = std::vector<std::string>;

namespace {

fixture::Dds dds(const char* four_cc, std::uint32_t w, std::uint32_t h, std::uint32_t mips = 1) {
  fixture::Dds d;
  d.four_cc = four_cc;
  d.width = w, d.height = h, d.mips = mips;
  return d;
}

std::array<bool, 3> flags(const BlockImage& b) { return {b.has_transparent, b.has_opaque, b.has_partial}; }

// A BC7 level of mode-6 blocks whose texels differ from block to block.
Bytes bc7_level(std::uint32_t w, std::uint32_t h) {
  const std::size_t blocks = ((w + 3) / 4) * std::size_t{(h + 3) / 4};
  Bytes out;
  for (std::size_t i = 0; i < blocks; ++i) {
    Bytes b(16);
    b[0] = 0x40;  // mode 6
    for (int k = 1; k < 16; ++k) b[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i * 31 + static_cast<std::size_t>(k) * 17);
    fixture::append(out, b);
  }
  return out;
}

BlockImage bc7_image(std::uint32_t w, std::uint32_t h) {
  BlockImage img;
  img.format = PixelFormat::bc7();
  img.width = w, img.height = h;
  img.levels.push_back({bc7_level(w, h), w, h});
  img.has_opaque = true;
  return img;
}

}  // namespace

TEST(BlockImage, LevelsFromDds) {
  auto one = BlockImage::parse(dds("DXT1", 1, 1).file(Bytes(8))).value();
  ASSERT_EQ(one.levels.size(), 1u);
  EXPECT_EQ(one.levels[0].bytes.size(), 8u);
  EXPECT_EQ(BlockImage::parse(dds("DXT5", 1, 1).file(Bytes(16))).value().levels[0].bytes.size(), 16u);

  Bytes data(24);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  data.resize(30);  // bytes after the last level are ignored
  auto chain = BlockImage::parse(dds("DXT1", 4, 4, 3).file(data)).value();
  ASSERT_EQ(chain.levels.size(), 3u);
  EXPECT_EQ(chain.levels[1].bytes, Bytes(data.begin() + 8, data.begin() + 16));
  EXPECT_EQ(chain.levels[2].width, 1u);
  EXPECT_EQ(chain.bytes(), 24u);
  EXPECT_EQ(chain.format, PixelFormat::bc1());

  EXPECT_EQ(lines(BlockImage::parse(dds("DXT1", 4, 4, 3).file(Bytes(16)))),
            (L{"dds", "truncated: need 24 bytes, have 16"}));
}

TEST(BlockImage, Refusals) {
  auto masked = fixture::Dds::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  auto cube = dds("DXT1", 4, 4);
  cube.caps2 = 0x200;
  auto volume = dds("DXT1", 4, 4);
  volume.depth = 2;
  struct Case {
    Bytes file;
    ErrorKind kind;
    std::string line;
  } cases[] = {
      {masked.file(Bytes(64)), ErrorKind::Unsupported, "the pixel format (RGBA8) has no block form to upload natively"},
      {cube.file(Bytes(48)), ErrorKind::Unsupported, "cube maps are not uploaded as blocks"},
      {volume.file(Bytes(16)), ErrorKind::Unsupported, "volume texture (depth 2)"},
      {dds("DXT3", 4, 0).file({}), ErrorKind::Schema, "zero dimension 4x0"},
      {dds("DXT3", 4, 4, 33).file({}), ErrorKind::Limit, "33 mip levels exceeds the 32-level bound"},
      {dds("DXT2", 4, 4).file({}), ErrorKind::Unsupported, "unknown FourCC 'DXT2'"},
  };
  for (const auto& c : cases) {
    auto r = BlockImage::parse(c.file);
    ASSERT_FALSE(r.ok()) << c.line;
    EXPECT_EQ(r.error().kind(), c.kind) << c.line;
    EXPECT_EQ(r.error().context(), (L{"dds", c.line}));
  }
}

TEST(BlockImage, AlphaFlagsFromBlocks) {
  const Bytes four = fixture::bc1(0xF800, 0x001F, fixture::all_indices(3));
  auto opaque = BlockImage::parse(dds("DXT1", 8, 4).file([&] { Bytes d = four; fixture::append(d, four); return d; }()));
  EXPECT_EQ(flags(opaque.value()), (std::array<bool, 3>{false, true, false}));
  Bytes with_three = four;
  fixture::append(with_three, fixture::bc1(0x001F, 0xF800, 0b11));  // one texel of index 3
  EXPECT_EQ(flags(BlockImage::parse(dds("DXT1", 8, 4).file(with_three)).value()),
            (std::array<bool, 3>{true, true, false}));

  const std::uint8_t idx[16] = {};
  Bytes half = fixture::bc3_alpha(128, 128, idx);
  fixture::append(half, four);
  EXPECT_EQ(flags(BlockImage::parse(dds("DXT5", 4, 4).file(half)).value()), (std::array<bool, 3>{false, false, true}));

  Bytes nibbles{0xF0, 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  fixture::append(nibbles, four);
  EXPECT_EQ(flags(BlockImage::parse(dds("DXT3", 4, 4).file(nibbles)).value()), (std::array<bool, 3>{true, true, true}));

  EXPECT_EQ(lines(alpha_coverage(Bytes(20), 8, 8, PixelFormat::bc3())), (L{"dds", "truncated: need 32 bytes, have 20"}));
}

TEST(BlockImage, DecodeMip0MatchesTheDdsDecoder) {
  Bytes data;
  const std::uint8_t idx[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
  for (int i = 0; i < 6; ++i) {
    fixture::append(data, fixture::bc3_alpha(static_cast<std::uint8_t>(40 * i), 200, idx));
    fixture::append(data, fixture::bc1(static_cast<std::uint16_t>(0x1234 * i), 0x8000, 0x1B2C3D4Eu * static_cast<std::uint32_t>(i)));
  }
  Bytes file = dds("DXT5", 10, 7).file(data);
  auto blocks = BlockImage::parse(file).value().decode_mip0().value();
  auto direct = Dds::parse(file).value().decode().value();
  EXPECT_EQ(blocks.rgba, direct.rgba);
  EXPECT_TRUE(blocks.source.empty());
  EXPECT_EQ(blocks.width, 10u);
  EXPECT_EQ(blocks.mip_levels, 1u);
}

TEST(BlockImage, DecodeMip0Refusals) {
  BlockImage empty;
  empty.format = PixelFormat::bc7();
  EXPECT_EQ(lines(empty.decode_mip0()), (L{"dds", "the block image has no mip level"}));
  BlockImage masked = bc7_image(4, 4);
  masked.format = PixelFormat::masked(32);
  EXPECT_EQ(lines(masked.decode_mip0()), (L{"dds", "the pixel format has no block decode"}));
  BlockImage huge = bc7_image(4, 4);
  huge.width = huge.height = 0xFFFFFFFF;
  EXPECT_EQ(lines(huge.decode_mip0()), (L{"dds", "surface 4294967295x4294967295: surface overflows"}));
}

TEST(BlockImage, WorkerCountsAndBands) {
  const std::size_t all = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  EXPECT_EQ(decode_workers(255, 256), 1u);  // 65,280 texels
  EXPECT_EQ(decode_workers(256, 256), all);
  EXPECT_EQ(decode_workers(16384, 4), 1u);  // a single block row

  // 3 workers over 10 block rows: 4, 4 and 2 block rows.
  Bytes blocks(10 * 2 * 16);
  Bytes out(8 * 40 * 4);
  auto bands = cut_bands(blocks, 16, 8, 40, 3, out);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].rows, 16u);
  EXPECT_EQ(bands[1].rows, 16u);
  EXPECT_EQ(bands[2].rows, 8u);
  EXPECT_EQ(bands[1].blocks.data(), blocks.data() + 128);
  EXPECT_EQ(bands[2].blocks.size(), 64u);
  EXPECT_EQ(bands[2].out.data(), out.data() + 2 * 16 * 8 * 4);
  EXPECT_EQ(bands[2].out.size(), 8u * 8 * 4);
}

TEST(BlockImage, BandedDecodeGivesTheSameBytesAsOneThread) {
  // 260 x 300 is above the threading threshold and has partial edge blocks.
  BlockImage img = bc7_image(260, 300);
  auto banded = img.decode_mip0().value();
  Bytes single(260 * 300 * 4);
  ASSERT_TRUE(decode_rows(PixelFormat::bc7(), img.levels[0].bytes, 260, 300, single).ok());
  EXPECT_EQ(banded.rgba, single);
  for (std::size_t workers : {2u, 3u, 8u}) {
    Bytes out(single.size());
    auto bands = cut_bands(img.levels[0].bytes, 16, 260, 300, workers, out);
    ASSERT_TRUE(decode_modern_on(PixelFormat::bc7(), 260, bands).ok());
    EXPECT_EQ(out, single) << workers;
  }
  // A short level fails in the band that runs out of blocks.
  img.levels[0].bytes.resize(img.levels[0].bytes.size() - 16);
  Bytes out(single.size());
  auto bands = cut_bands(img.levels[0].bytes, 16, 260, 300, 3, out);
  EXPECT_EQ(lines(decode_modern_on(PixelFormat::bc7(), 260, bands)),
            (L{"ktx2", "block decode: block data holds 25984 bytes, 26000 needed"}));
}

TEST(BlockImage, ConvertsToKtx2WithTheAlphaOfItsFlags) {
  BlockImage img = bc7_image(8, 8);
  img.levels.push_back({bc7_level(4, 4), 4, 4});
  struct Case {
    bool transparent, opaque, partial;
    AlphaClass expected;
  } cases[] = {
      {false, true, false, AlphaClass::Opaque},
      {true, true, false, AlphaClass::Cutout},
      {false, true, true, AlphaClass::Translucent},
      {false, false, true, AlphaClass::Sheet},
  };
  for (const auto& c : cases) {
    img.has_transparent = c.transparent, img.has_opaque = c.opaque, img.has_partial = c.partial;
    Bytes file = blocks_to_ktx2(img, 3).value();
    auto back = Ktx2Image::parse(file).value();
    EXPECT_EQ(back.alpha, c.expected);
    EXPECT_EQ(back.levels[1], img.levels[1].bytes);
    BlockImage again = std::move(back).into_block_image();
    EXPECT_EQ(flags(again), flags(img));
  }
  auto dxt5 = BlockImage::parse(dds("DXT5", 4, 4).file(Bytes(16))).value();
  auto refused = blocks_to_ktx2(dxt5, 3);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Unsupported);
  EXPECT_EQ(lines(refused), (L{"ktx2", "DXT5 has no KTX2 form"}));
}
