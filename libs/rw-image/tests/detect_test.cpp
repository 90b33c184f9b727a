#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/image/detect.hpp"

using namespace rw_image;
using fixture::Bytes;
using fixture::lines;
using L = std::vector<std::string>;

namespace {
const Bytes kPng{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
}

TEST(Detect, RecognisesBySignature) {
  fixture::Tga tga;
  const Bytes tga_file = tga.file(Bytes(12));
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<PictureKind> kind;
  } cases[] = {
      {"three bytes", {'D', 'D', 'S'}, std::nullopt},
      {"DDS magic alone", fixture::text("DDS "), PictureKind::Dds},
      {"PNG in 7 bytes", Bytes(kPng.begin(), kPng.begin() + 7), std::nullopt},
      {"PNG", kPng, PictureKind::Png},
      {"TGA", tga_file, PictureKind::Tga},
      {"TGA cut to 17", Bytes(tga_file.begin(), tga_file.begin() + 17), std::nullopt},
      {"noise", Bytes(40, 0xEE), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detect(c.bytes), c.kind) << c.name;
}

TEST(Detect, DecodeAndProbeFailures) {
  struct Case {
    Bytes bytes;
    ErrorKind kind;
    L lines;
  } cases[] = {
      {{1, 2, 3}, ErrorKind::Parse, {"image", "no known texture signature"}},
      {kPng, ErrorKind::Unsupported, {"png", "recognised but not decoded by rw-image"}},
      {fixture::text("DDS "), ErrorKind::Parse, {"dds", "truncated: need 128 bytes, have 4"}},
      {fixture::Tga{0, 0, 0}.file(Bytes(12)), ErrorKind::Unsupported, {"tga", "no image data"}},
  };
  for (const auto& c : cases) {
    auto d = decode(c.bytes);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().kind(), c.kind);
    EXPECT_EQ(d.error().context(), c.lines);
    EXPECT_EQ(lines(probe_shape(c.bytes)), c.lines);
  }
}

TEST(Detect, DecodesDdsAndTga) {
  fixture::Dds d;
  auto img = decode(d.file(fixture::bc1(0xF800, 0, 0))).value();
  EXPECT_EQ((Bytes(img.rgba.begin(), img.rgba.begin() + 4)), (Bytes{255, 0, 0, 255}));
  fixture::Tga t{0, 0, 3, 0, 0, 1, 1, 8, 0};
  EXPECT_EQ(decode(t.file({200})).value().rgba, (Bytes{200, 200, 200, 255}));
}

TEST(Detect, ProbesShapeWithoutDecoding) {
  fixture::Dds d;
  d.width = 0, d.height = 9;
  // No pixel data at all: only the header is read.
  auto shape = probe_shape(d.file({})).value();
  EXPECT_EQ(shape.format, PixelFormat::bc1());
  EXPECT_EQ(shape.width, 1u);
  EXPECT_EQ(shape.height, 9u);
  EXPECT_EQ(lines(decode(d.file(Bytes(24)))), (L{"dds", "zero dimension 0x9"}));

  fixture::Tga grey{0, 0, 11, 0, 0, 300, 2, 8, 0};
  auto tga = probe_shape([&] { auto f = grey.file({0x81, 1}); fixture::append(f, fixture::kTgaFooter); return f; }()).value();
  EXPECT_EQ(tga.format, PixelFormat::tga_greyscale());
  EXPECT_EQ(tga.width, 300u);
  fixture::Tga colour{0, 0, 2, 0, 0, 1, 1, 32, 0};
  EXPECT_EQ(probe_shape(colour.file(Bytes(4))).value().format, PixelFormat::tga_true_colour(32));
  EXPECT_EQ(lines(probe_shape(fixture::Tga{0, 0, 2, 0, 0, 2, 2, 16}.file(Bytes(8)))),
            (L{"tga", "image type 2 at 16 bits per pixel"}));
}

TEST(Detect, ProbesKtx2ShapeAndAlpha) {
  fixture::Ktx2 k;
  k.vk_format = 143;
  k.width = 12, k.height = 20, k.level_count = 1;
  k.keys = {{"ELAlpha", fixture::text("cutout")}};
  auto shape = probe_ktx2_shape_alpha(k.file()).value();
  EXPECT_EQ(shape.format, PixelFormat::bc5());
  EXPECT_EQ(shape.width, 12u);
  EXPECT_EQ(shape.height, 20u);
  EXPECT_EQ(shape.alpha, AlphaClass::Cutout);
  k.vk_format = 141;
  EXPECT_EQ(lines(probe_ktx2_shape_alpha(k.file())), (L{"ktx2", "vkFormat 141 is not BC7 sRGB, BC5 or BC4"}));
}
