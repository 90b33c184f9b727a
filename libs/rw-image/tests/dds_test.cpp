#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/core/debug.hpp"
#include "rw/image/dds.hpp"

using namespace rw_image;
using fixture::Bytes;
using fixture::lines;
using L = std::vector<std::string>;

namespace {

Texel rgba(int r, int g, int b, int a) {
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
          static_cast<std::uint8_t>(a)};
}

// 565 red 31, green 0, blue 0 and 565 blue 31.
constexpr std::uint16_t kRed = 0xF800, kBlue = 0x001F;

}  // namespace

TEST(PixelFormat, LabelsAndDebugText) {
  struct Case {
    PixelFormat f;
    const char* label;
    const char* debug;
  } cases[] = {
      {PixelFormat::bc1(), "DXT1", "Bc1"},
      {PixelFormat::bc2(), "DXT3", "Bc2"},
      {PixelFormat::bc3(), "DXT5", "Bc3"},
      {PixelFormat::bc4(), "BC4", "Bc4"},
      {PixelFormat::bc5(), "BC5", "Bc5"},
      {PixelFormat::bc7(), "BC7", "Bc7"},
      {PixelFormat::masked(32), "RGBA8", "Masked { bits: 32 }"},
      {PixelFormat::masked(16), "masked", "Masked { bits: 16 }"},
      {PixelFormat::tga_true_colour(24), "BGR8", "TgaTrueColour { bits: 24 }"},
      {PixelFormat::tga_true_colour(32), "BGRA8", "TgaTrueColour { bits: 32 }"},
      {PixelFormat::tga_true_colour(16), "truecolour", "TgaTrueColour { bits: 16 }"},
      {PixelFormat::tga_greyscale(), "grey8", "TgaGreyscale"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.f.label(), c.label);
    std::string text;
    rw_core::debug::fmt(text, c.f);
    EXPECT_EQ(text, c.debug);
  }
}

TEST(DdsBlocks, Bc1PalettesInBothModes) {
  // Four-colour mode (c0 > c1): indices 0..3 across the first row.
  auto four = bc1_block(fixture::bc1(kRed, kBlue, 0b11100100)).value();
  EXPECT_EQ(four[0], rgba(255, 0, 0, 255));
  EXPECT_EQ(four[1], rgba(0, 0, 255, 255));
  EXPECT_EQ(four[2], rgba(170, 0, 85, 255));  // (2*255 + 0 + 1) / 3, (0 + 255 + 1) / 3
  EXPECT_EQ(four[3], rgba(85, 0, 170, 255));
  // Three-colour mode with c0 == c1: index 2 is the colour, index 3 transparent black.
  auto three = bc1_block(fixture::bc1(kBlue, kBlue, 0b1110)).value();
  EXPECT_EQ(three[0], rgba(0, 0, 255, 255));
  EXPECT_EQ(three[1], rgba(0, 0, 0, 0));
  // c0 < c1: the midpoint rounds up.
  auto mid = bc1_block(fixture::bc1(0x0001, 0x0002, 0b10)).value();
  EXPECT_EQ(mid[0][2], 12);  // (8 + 16 + 1) / 2
  EXPECT_FALSE(bc1_block(Bytes(7)).has_value());
}

TEST(DdsBlocks, Bc2AndBc3AlwaysUseFourColours) {
  Bytes bc2{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  fixture::append(bc2, fixture::bc1(kBlue, kRed, fixture::all_indices(3)));  // c0 < c1
  auto b2 = bc2_block(bc2).value();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b2[i][3], i * 17) << i;
  EXPECT_EQ(b2[0], rgba(170, 0, 85, 0));  // index 3: opaque-mode interpolation, alpha from the nibble

  const std::uint8_t idx[16] = {6, 7, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0};
  Bytes bc3 = fixture::bc3_alpha(0, 255, idx);
  fixture::append(bc3, fixture::bc1(kBlue, kRed, 0));
  auto low_first = bc3_block(bc3).value();
  EXPECT_EQ(low_first[0][3], 0);
  EXPECT_EQ(low_first[1][3], 255);
  EXPECT_EQ(low_first[6][3], 51);   // index 2: (4*0 + 1*255 + 2) / 5
  EXPECT_EQ(low_first[9][3], 204);  // index 5: (1*0 + 4*255 + 2) / 5
  EXPECT_EQ(low_first[0], rgba(0, 0, 255, 0));
  bc3[0] = 255, bc3[1] = 0;
  auto high_first = bc3_block(bc3).value();
  EXPECT_EQ(high_first[0][3], 73);  // (2*255 + 3) / 7
  EXPECT_EQ(high_first[1][3], 36);  // (255 + 3) / 7
  EXPECT_FALSE(bc3_block(Bytes(15)).has_value());
}

TEST(DdsDecode, DropsTexelsOutsideEdgeBlocks) {
  fixture::Dds d;
  d.width = 5, d.height = 3;
  Bytes data = fixture::bc1(kRed, kBlue, 0);  // all red
  fixture::append(data, fixture::bc1(kRed, kBlue, fixture::all_indices(1)));  // all blue
  auto img = Dds::parse(d.file(data)).value().decode().value();
  ASSERT_EQ(img.rgba.size(), 5u * 3 * 4);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 5; ++x) {
      const std::uint8_t* t = &img.rgba[(y * 5 + x) * 4];
      EXPECT_EQ(t[0], x < 4 ? 255 : 0) << x << "," << y;
      EXPECT_EQ(t[2], x < 4 ? 0 : 255) << x << "," << y;
    }
  }
  EXPECT_EQ(img.format, PixelFormat::bc1());
  EXPECT_EQ(img.mip_levels, 1u);
  EXPECT_EQ(img.faces, 1u);
  EXPECT_EQ(img.source, d.file(data));
}

TEST(DdsDecode, WholeChainOfEveryFaceMustBePresent) {
  fixture::Dds d;
  d.mips = 3;  // 4x4, 2x2, 1x1: three 8-byte levels
  auto short_chain = Dds::parse(d.file(Bytes(16))).value().decode();
  EXPECT_EQ(lines(short_chain), (L{"dds", "pixel data truncated: 4x4 with 3 level(s) needs 24 bytes, 16 present"}));
  auto img = Dds::parse(d.file(Bytes(24))).value().decode().value();
  EXPECT_EQ(img.mip_levels, 3u);

  d.caps2 = 0x200;
  auto cube = Dds::parse(d.file(Bytes(24))).value();
  EXPECT_EQ(cube.total_surface_bytes().value(), 144u);
  EXPECT_EQ(lines(cube.decode()), (L{"dds", "pixel data truncated: 4x4 with 3 level(s) needs 144 bytes, 24 present"}));
  EXPECT_EQ(Dds::parse(d.file(Bytes(144))).value().decode().value().faces, 6u);
}

TEST(DdsDecode, Refusals) {
  auto with = [](auto change) {
    fixture::Dds d;
    change(d);
    return d.file(Bytes(64));
  };
  struct Case {
    Bytes file;
    ErrorKind kind;
    L lines;
  } cases[] = {
      {Bytes(127, 0), ErrorKind::Parse, {"dds", "truncated: need 128 bytes, have 127"}},
      {[] { auto f = fixture::Dds{}.file({}); f[3] = 'X'; return f; }(), ErrorKind::Parse,
       {"dds", "bad magic: expected [44, 44, 53, 20]"}},
      {[] { auto f = fixture::Dds{}.file({}); f[4] = 120; return f; }(), ErrorKind::Parse,
       {"dds", "bad header size 120, expected 124"}},
      {with([](auto& d) { d.four_cc = std::string("q\0\0\0", 4); }), ErrorKind::Unsupported,
       {"dds", "unknown FourCC '71000000'"}},
      {with([](auto& d) { d.four_cc = "DXT2"; }), ErrorKind::Unsupported, {"dds", "unknown FourCC 'DXT2'"}},
      {[] { fixture::Dds d; d.four_cc = "DX10"; return d.file({}); }(), ErrorKind::Parse,
       L{"read bytes at offset 0x80", "need 20 bytes, 0 remaining"}},
      {with([](auto& d) { d.four_cc = "DX10"; }), ErrorKind::Unsupported,
       {"dds", "DX10 header (dxgi format 0x00000000) is not decoded by this build"}},
      {with([](auto& d) { d = fixture::Dds::masked(8, 0xFF, 0, 0, 0, 0x20000); }), ErrorKind::Unsupported,
       {"dds", "pixel format flags 0x00020000 (FourCC 0x00000000) are not true colour"}},
      {with([](auto& d) { d = fixture::Dds::masked(8, 0xE0, 0x1C, 0x3, 0); }), ErrorKind::Unsupported,
       {"dds", "uncompressed true colour of 8 bits per pixel"}},
      {with([](auto& d) { d = fixture::Dds::masked(32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000); d.width = d.height = 1; }),
       ErrorKind::Schema, {"dds", "channel mask 0x3ff00000 does not fit 32 bits per pixel"}},
      {with([](auto& d) { d = fixture::Dds::masked(16, 0xF800, 0, 0x1F, 0); d.width = d.height = 1; }),
       ErrorKind::Schema, {"dds", "no G channel mask"}},
      {with([](auto& d) { d.width = 0; }), ErrorKind::Schema, {"dds", "zero dimension 0x4"}},
      {with([](auto& d) { d.width = 32769; }), ErrorKind::Limit, {"dds", "dimension 32769x4 exceeds the 32768-texel bound"}},
      {with([](auto& d) { d.mips = 33; }), ErrorKind::Limit, {"dds", "33 mip levels exceeds the 32-level bound"}},
      {with([](auto& d) { d.depth = 2; }), ErrorKind::Unsupported, {"dds", "volume texture (depth 2)"}},
  };
  for (const auto& c : cases) {
    auto r = Dds::parse(c.file);
    Result<DecodedImage> img = r.ok() ? r->decode() : Result<DecodedImage>(r.error());
    ASSERT_FALSE(img.ok()) << c.lines.back();
    EXPECT_EQ(img.error().kind(), c.kind) << c.lines.back();
    EXPECT_EQ(img.error().context(), c.lines);
  }
}

TEST(DdsDecode, MaskedTexels) {
  // R5G6B5: red 31 becomes 255, no alpha mask gives opaque texels.
  auto d565 = fixture::Dds::masked(16, 0xF800, 0x07E0, 0x001F, 0, 0x40);
  d565.width = 2, d565.height = 1;
  auto img = Dds::parse(d565.file({0x00, 0xF8, 0x10, 0x04})).value().decode().value();
  EXPECT_EQ(img.rgba, (Bytes{255, 0, 0, 255, 0, 130, 132, 255}));  // g 32 -> 130, b 16 -> 132
  EXPECT_EQ(img.format, PixelFormat::masked(16));

  // A8R8G8B8 without the alpha-pixels flag keeps its alpha.
  auto argb = fixture::Dds::masked(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x40);
  argb.width = argb.height = 1;
  EXPECT_EQ(Dds::parse(argb.file({1, 2, 3, 4})).value().decode().value().rgba, (Bytes{3, 2, 1, 4}));

  // 24-bit rows are packed with no pitch.
  auto bgr = fixture::Dds::masked(24, 0xFF0000, 0xFF00, 0xFF, 0, 0x40);
  bgr.width = 1, bgr.height = 2;
  EXPECT_EQ(Dds::parse(bgr.file({1, 2, 3, 4, 5, 6})).value().decode().value().rgba,
            (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
}

TEST(DdsDecode, MaskedRowsAreBoundsChecked) {
  Bytes out(8);
  auto r = decode_masked(Bytes(5), 1, 2, 24, 0xFF0000, 0xFF00, 0xFF, 0, out);
  EXPECT_EQ(lines(r), (L{"dds", "truncated: need 6 bytes, have 5"}));
}

TEST(DdsDecode, BlockWalkReportsTheFirstMissingBlock) {
  Bytes out(8 * 4 * 4);
  auto r = decode_blocks(Bytes(12), 8, 4, 8, bc1_block, out);
  EXPECT_EQ(lines(r), (L{"dds", "truncated: need 16 bytes, have 12"}));
}

TEST(DdsHeader, ParsesAndEncodesAsStored) {
  fixture::Dds d = fixture::Dds::masked(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
  d.width = 3, d.height = 7, d.mips = 2, d.caps2 = 0x200;
  Bytes file = d.file({9, 9});
  auto dds = Dds::parse(file).value();
  EXPECT_EQ(dds.header.width, 3u);
  EXPECT_EQ(dds.header.height, 7u);
  EXPECT_EQ(dds.header.pixel_format.a_mask, 0xFF000000u);
  EXPECT_EQ(dds.data.size(), 2u);
  EXPECT_EQ(dds.header.encode(), Bytes(file.begin() + 4, file.begin() + 128));

  fixture::Dds ext;
  ext.four_cc = "DX10";
  Bytes tail{98, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  Bytes with_ext = ext.file(tail);
  auto parsed = Dds::parse(with_ext).value();
  ASSERT_TRUE(parsed.header.dx10.has_value());
  EXPECT_EQ(parsed.header.dx10->dxgi_format, 98u);
  EXPECT_TRUE(parsed.data.empty());
  EXPECT_EQ(parsed.header.encode(), Bytes(with_ext.begin() + 4, with_ext.end()));
  EXPECT_EQ(lines(parsed.pixel_format()),
            (L{"dds", "DX10 header (dxgi format 0x00000062) is not decoded by this build"}));
}

TEST(DdsSizes, LevelsAndSaturation) {
  EXPECT_EQ(surface_bytes_for(5, 3, PixelFormat::bc1()), 16u);
  EXPECT_EQ(surface_bytes_for(5, 3, PixelFormat::bc3()), 32u);
  EXPECT_EQ(surface_bytes_for(5, 3, PixelFormat::masked(24)), 45u);
  EXPECT_EQ(surface_bytes_for(5, 3, PixelFormat::masked(8)), std::nullopt);
  EXPECT_EQ(surface_bytes_for(5, 3, PixelFormat::bc7()), std::nullopt);

  // A huge mip count sums quickly: every level past the first 1x1 one is one block.
  fixture::Dds d;
  d.width = 8, d.height = 8, d.mips = 0xFFFFFFFF;
  auto dds = Dds::parse(d.file({})).value();
  EXPECT_EQ(dds.total_surface_bytes().value(), 32u + 8 * (0xFFFFFFFFull - 1));

  // Six faces of a 2^30 x 2^30 chain saturate; a level whose own size cannot
  // be represented fails.
  d = fixture::Dds::masked(32, 0xFF, 0xFF00, 0xFF0000, 0);
  d.width = d.height = 1u << 30, d.mips = 31, d.caps2 = 0x200;
  EXPECT_EQ(Dds::parse(d.file({})).value().total_surface_bytes().value(), ~0ull);
  d.width = d.height = 1u << 31;
  EXPECT_EQ(lines(Dds::parse(d.file({})).value().total_surface_bytes()),
            (L{"dds", "surface 2147483648x2147483648 has no representable byte size"}));
}

TEST(DdsHeader, FourCcLabels) {
  EXPECT_EQ(label_four_cc(fixture::text("DXT1")), "DXT1");
  EXPECT_EQ(label_four_cc(Bytes{'A', ' ', 'B', 'C'}), "41204243");
  EXPECT_EQ(label_four_cc(Bytes{}), "");
}

TEST(DdsDecode, TexelBoundIsTestedBeforeTheOutputIsAllocated) {
  // 32768 x 8196 DXT1 holds all its blocks (128 MiB) but exceeds 16384^2 texels;
  // the output it would need is 1 GiB.
  fixture::Dds d;
  d.width = 32768, d.height = 8196;
  Bytes file = d.header();
  file.resize(file.size() + std::size_t{8192} * 2049 * 8);
  auto r = Dds::parse(file).value().decode();
  EXPECT_EQ(r.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(lines(r), (L{"dds", "surface 32768x8196 exceeds the texel bound"}));
}
