#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/image/tga.hpp"

using namespace rw_image;
using fixture::Bytes;
using fixture::lines;
using L = std::vector<std::string>;

namespace {

Result<DecodedImage> decode_tga(const Bytes& file) {
  auto tga = Tga::parse(file);
  if (!tga.ok()) return tga.error();
  return tga->decode();
}

// Four BGR texels: red, green, blue, white in file order.
const Bytes kBgr{0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};

}  // namespace

TEST(Tga, RowOrderFollowsTheDescriptor) {
  fixture::Tga t;  // 2x2, 24 bits, bottom-up
  auto bottom_up = decode_tga(t.file(kBgr)).value();
  EXPECT_EQ(bottom_up.rgba, (Bytes{0, 0, 255, 255, 255, 255, 255, 255,  // top row: the file's second row
                                   255, 0, 0, 255, 0, 255, 0, 255}));
  EXPECT_EQ(bottom_up.format, PixelFormat::tga_true_colour(24));
  t.descriptor = 0x20;
  auto top_down = decode_tga(t.file(kBgr)).value();
  EXPECT_EQ(top_down.rgba, (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(top_down.source, t.file(kBgr));
  EXPECT_EQ(top_down.mip_levels, 1u);
}

TEST(Tga, DepthsAndRunLengthPackets) {
  struct Case {
    const char* name;
    fixture::Tga header;
    Bytes data;
    Bytes rgba;
  } cases[] = {
      {"grey", {0, 0, 3, 0, 0, 1, 1, 8, 0x20}, {200}, {200, 200, 200, 255}},
      {"bgra", {0, 0, 2, 0, 0, 1, 1, 32, 0x20}, {1, 2, 3, 4}, {3, 2, 1, 4}},
      // 3x1: a run of two, then a raw packet of one; trailing bytes ignored.
      {"rle grey", {0, 0, 11, 0, 0, 3, 1, 8, 0x20}, {0x81, 7, 0x00, 9, 0xEE}, {7, 7, 7, 255, 7, 7, 7, 255, 9, 9, 9, 255}},
      // A packet crosses the row end of a 2x2 bottom-up picture.
      {"rle across rows", {0, 0, 10, 0, 0, 2, 2, 24, 0}, {0x82, 1, 2, 3, 0x00, 4, 5, 6},
       {3, 2, 1, 255, 6, 5, 4, 255, 3, 2, 1, 255, 3, 2, 1, 255}},
      // A true-colour picture may carry a colour map; it is skipped.
      {"with map", {2, 1, 2, 256, 24, 1, 1, 24, 0}, {10, 20, 30}, {30, 20, 10, 255}},
  };
  for (const auto& c : cases) {
    auto img = decode_tga(c.header.file(c.data));
    ASSERT_TRUE(img.ok()) << c.name << ": " << img.error().display();
    EXPECT_EQ(img->rgba, c.rgba) << c.name;
  }
  fixture::Tga rle{0, 0, 11, 0, 0, 3, 1, 8, 0};
  EXPECT_EQ(decode_tga(rle.file({0x82, 1})).value().format, PixelFormat::tga_greyscale());
}

TEST(Tga, Refusals) {
  struct Case {
    fixture::Tga header;
    Bytes data;
    ErrorKind kind;
    L lines;
  } cases[] = {
      {{0, 2, 2}, {}, ErrorKind::Unsupported, {"tga", "colour map type 2"}},
      {{0, 0, 2, 0, 0, 0, 5}, {}, ErrorKind::Unsupported, {"tga", "zero dimension 0x5"}},
      {{0, 0, 2, 0, 0, 1, 1, 24, 0x10}, {1, 2, 3}, ErrorKind::Unsupported, {"tga", "right-to-left storage"}},
      {{0, 0, 0}, {}, ErrorKind::Unsupported, {"tga", "no image data"}},
      {{0, 1, 9, 0, 0, 2, 2, 8}, {}, ErrorKind::Unsupported, {"tga", "colour mapped (image type 9) at 8 bits per pixel"}},
      {{0, 0, 2, 0, 0, 2, 2, 16}, Bytes(8), ErrorKind::Unsupported, {"tga", "image type 2 at 16 bits per pixel"}},
      {{0, 0, 2, 0, 0, 2, 2, 15}, Bytes(8), ErrorKind::Unsupported, {"tga", "image type 2 at 15 bits per pixel"}},
      {{0, 0, 3, 0, 0, 2, 2, 24}, Bytes(12), ErrorKind::Unsupported, {"tga", "image type 3 at 24 bits per pixel"}},
      {{0, 0, 2, 0, 0, 2, 2, 24}, Bytes(11), ErrorKind::Parse,
       {"tga", "image data truncated: 2x2 at 24 bits needs 12 bytes, 11 present"}},
      // 3x1 RLE: one run of four texels.
      {{0, 0, 11, 0, 0, 3, 1, 8}, {0x83, 5}, ErrorKind::Parse, {"tga", "image stream holds more than 3 texels for 3x1"}},
      // 3x2 RLE: the data stops after two texels at a packet boundary.
      {{0, 0, 11, 0, 0, 3, 2, 8}, {0x81, 5}, ErrorKind::Parse, {"tga", "RLE stream ended after 2 of 6 texels"}},
      // ... or inside a raw packet's values.
      {{0, 0, 10, 0, 0, 3, 1, 24}, {0x02, 1, 2, 3, 4}, ErrorKind::Parse,
       {"read bytes at offset 0x4", "need 3 bytes, 1 remaining"}},
  };
  for (const auto& c : cases) {
    auto r = decode_tga(c.header.file(c.data));
    ASSERT_FALSE(r.ok()) << c.lines.back();
    EXPECT_EQ(r.error().kind(), c.kind) << c.lines.back();
    EXPECT_EQ(r.error().context(), c.lines);
  }
  EXPECT_EQ(lines(Tga::parse(Bytes(17))), (L{"tga", "truncated: need 18 bytes, have 17"}));
  fixture::Tga with_id;
  with_id.id_length = 10;
  Bytes file = with_id.file({});
  file.resize(20);
  EXPECT_EQ(lines(Tga::parse(file)), (L{"tga", "truncated: need 28 bytes, have 20"}));
  fixture::Tga with_map{1, 1, 2, 4, 24};
  file = with_map.file({});
  file.resize(30);
  EXPECT_EQ(lines(Tga::parse(file)), (L{"tga", "truncated: need 31 bytes, have 30"}));
}

TEST(Tga, HostileRunLengthHeaderIsRefusedWithoutLargeAllocation) {
  // 44 bytes declaring 65535 x 65535 texels of 32 bits.
  fixture::Tga t{0, 0, 10, 0, 0, 65535, 65535, 32, 0x20};
  Bytes file = t.file({0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4, 0});
  ASSERT_EQ(file.size(), 44u);
  auto r = decode_tga(file);
  EXPECT_EQ(r.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(lines(r), (L{"tga", "surface 65535x65535 exceeds the texel bound"}));
  // Below the bound a short stream fails once its data ends, having grown
  // its output only as far as the texels it held.
  t.width = t.height = 16384;
  EXPECT_EQ(lines(decode_tga(t.file({0xFF, 1, 2, 3, 4}))), (L{"tga", "RLE stream ended after 128 of 268435456 texels"}));
}

TEST(Tga, HeaderEncodesAsRead) {
  fixture::Tga t{3, 1, 2, 2, 24, 1, 1, 24, 0x28};
  Bytes file = t.file({1, 2, 3});
  auto tga = Tga::parse(file).value();
  EXPECT_EQ(tga.header.encode(), Bytes(file.begin(), file.begin() + 18));
  EXPECT_EQ(tga.id.size(), 3u);
  ASSERT_TRUE(tga.colour_map.has_value());
  EXPECT_EQ(tga.colour_map->size(), 6u);
  EXPECT_EQ(tga.pixels.size(), 3u);
}

TEST(Tga, LooksLikeTga) {
  fixture::Tga t;
  const Bytes raw = t.file(kBgr);
  struct Case {
    const char* name;
    Bytes bytes;
    bool expected;
  } cases[] = {
      {"plain", raw, true},
      {"17 bytes", Bytes(raw.begin(), raw.begin() + 17), false},
      {"type 0", fixture::Tga{0, 0, 0}.file(kBgr), true},
      {"15 bits", fixture::Tga{0, 0, 2, 0, 0, 2, 2, 15}.file(kBgr), true},
      {"colour map type 2", fixture::Tga{0, 2, 2}.file(kBgr), false},
      {"type 4", fixture::Tga{0, 0, 4}.file(kBgr), false},
      {"12 bits", fixture::Tga{0, 0, 2, 0, 0, 2, 2, 12}.file(kBgr), false},
      {"short rle", fixture::Tga{0, 0, 10}.file({0x83, 1, 2, 3}), false},
      {"short rle with footer", [] { auto f = fixture::Tga{0, 0, 10}.file({0x83, 1, 2, 3}); fixture::append(f, fixture::kTgaFooter); return f; }(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_tga(c.bytes), c.expected) << c.name;
}
