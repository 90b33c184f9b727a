#include "rw/image/dds_write.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "pictures.hpp"
#include "rw/image/dds.hpp"

using namespace rw_image;
using namespace rw_image::dds_write;
using fixture::get_u32;

namespace {

Texels16 fill(std::array<std::uint8_t, 4> t) {
  Texels16 b{};
  b.fill(t);
  return b;
}

Bytes solid(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> t) {
  Bytes out;
  for (std::uint32_t i = 0; i < w * h; ++i) out.insert(out.end(), t.begin(), t.end());
  return out;
}

template <std::size_t N>
Bytes bytes_of(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

}  // namespace

TEST(DdsWrite, OnePixelFileIsExact) {
  auto file = write_dds(solid(1, 1, {10, 20, 30, 255}), 1, 1, DdsWriteFormat::Dxt1, true);
  ASSERT_TRUE(file.ok());
  ASSERT_EQ(file->size(), 136u);
  EXPECT_EQ(Bytes(file->begin(), file->begin() + 4), (Bytes{'D', 'D', 'S', ' '}));
  struct Field {
    std::size_t at;
    std::uint32_t value;
  };
  for (auto [at, value] : {Field{4, 124}, Field{8, 0x81007}, Field{12, 1}, Field{16, 1}, Field{20, 8}, Field{24, 0},
                           Field{28, 1}, Field{76, 32}, Field{80, 4}, Field{84, 0x31545844}, Field{88, 0},
                           Field{104, 0}, Field{108, 0x1000}, Field{112, 0}, Field{124, 0}}) {
    EXPECT_EQ(get_u32(*file, at), value) << "offset " << at;
  }
  for (std::size_t at = 32; at < 76; at += 4) EXPECT_EQ(get_u32(*file, at), 0u) << at;
}

TEST(DdsWrite, HeaderFieldsOfEachFormatWithAndWithoutMips) {
  struct Case {
    DdsWriteFormat format;
    bool mips;
    std::uint32_t flags, pitch, four_cc, pf_flags, bits, r_mask, a_mask, caps, count;
  };
  // An 8 x 4 picture: 2 x 1 blocks, 4 levels with mips.
  const Case cases[] = {
      {DdsWriteFormat::Dxt1, false, 0x81007, 16, 0x31545844, 4, 0, 0, 0, 0x1000, 1},
      {DdsWriteFormat::Dxt3, true, 0xA1007, 32, 0x33545844, 4, 0, 0, 0, 0x401008, 4},
      {DdsWriteFormat::Dxt5, true, 0xA1007, 32, 0x35545844, 4, 0, 0, 0, 0x401008, 4},
      {DdsWriteFormat::Bgra8, false, 0x100F, 32, 0, 0x41, 32, 0x00FF0000, 0xFF000000, 0x1000, 1},
      {DdsWriteFormat::Bgra8, true, 0x2100F, 32, 0, 0x41, 32, 0x00FF0000, 0xFF000000, 0x401008, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format) * 10 + c.mips);
    auto file = write_dds(pictures::make(pictures::Kind::Waves, 8, 4), 8, 4, c.format, c.mips);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(get_u32(*file, 8), c.flags);
    EXPECT_EQ(get_u32(*file, 12), 4u);
    EXPECT_EQ(get_u32(*file, 16), 8u);
    EXPECT_EQ(get_u32(*file, 20), c.pitch);
    EXPECT_EQ(get_u32(*file, 28), c.count);
    EXPECT_EQ(get_u32(*file, 80), c.pf_flags);
    EXPECT_EQ(get_u32(*file, 84), c.four_cc);
    EXPECT_EQ(get_u32(*file, 88), c.bits);
    EXPECT_EQ(get_u32(*file, 92), c.r_mask);
    EXPECT_EQ(get_u32(*file, 104), c.a_mask);
    EXPECT_EQ(get_u32(*file, 108), c.caps);
    // Level data: 8x4, 4x2, 2x1, 1x1.
    std::size_t data = 0;
    std::uint32_t w = 8, h = 4;
    for (std::uint32_t i = 0; i < c.count; ++i, w = std::max(w / 2, 1u), h = std::max(h / 2, 1u)) {
      data += c.format == DdsWriteFormat::Bgra8 ? w * h * 4
                                                : ((w + 3) / 4) * ((h + 3) / 4) * (c.format == DdsWriteFormat::Dxt1 ? 8 : 16);
    }
    EXPECT_EQ(file->size(), 128 + data);
  }
}

TEST(DdsWrite, BgraLevelSwapsRedAndBlue) {
  auto file = write_dds(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, DdsWriteFormat::Bgra8, false);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(Bytes(file->begin() + 128, file->end()), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST(DdsWrite, DocumentedBlocks) {
  struct Case {
    const char* what;
    Bytes got, want;
  };
  std::array<std::uint8_t, 8> alpha_block{};
  alpha_block = {7, 7};  // equal alphas: both endpoints hold it, every index 0
  const Case cases[] = {
      {"dxt1 black", bytes_of(dxt1_block(fill({0, 0, 0, 255}))), {1, 0, 0, 0, 0x55, 0x55, 0x55, 0x55}},
      {"dxt1 white", bytes_of(dxt1_block(fill({255, 255, 255, 255}))), {0xFF, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0}},
      {"dxt1 clear", bytes_of(dxt1_block(fill({90, 20, 200, 127}))), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"dxt5 alpha",
       [] {
         auto b = dxt5_block(fill({9, 9, 9, 7}));
         return Bytes(b.begin(), b.begin() + 8);
       }(),
       bytes_of(alpha_block)},
      // Explicit alpha: q4(255) = 15, q4(0) = 0, q4(136) = (2040 + 127) / 255 = 8.
      {"dxt3 alpha",
       [] {
         Texels16 t = fill({0, 0, 0, 255});
         t[1][3] = 0, t[2][3] = 136;
         auto b = dxt3_block(t);
         return Bytes(b.begin(), b.begin() + 2);
       }(),
       {0x0F, 0xF8}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(DdsWrite, Dxt1WithClearTexelsUsesTheThreeColourForm) {
  // Opaque red and blue around one clear texel: the box (0,0,0)-(255,0,255)
  // gives endpoints 0x0000 < 0xF81F; red and blue are nearest the midpoint.
  Texels16 t = fill({255, 0, 0, 255});
  t[5] = {0, 0, 255, 255};
  t[6] = {0, 0, 0, 0};
  auto b = dxt1_block(t);
  EXPECT_EQ(b[0] | b[1] << 8, 0x0000);
  EXPECT_EQ(b[2] | b[3] << 8, 0xF81F);
  const std::uint32_t idx = fixture::get_u32(bytes_of(b), 4);
  EXPECT_EQ(idx, (fixture::all_indices(2) & ~(3u << 12)) | 3u << 12);
}

TEST(DdsWrite, PartialBlocksRepeatTheLastColumnAndRow) {
  // 5 x 3: block 1 holds column 4 four times; row 3 repeats row 2.
  Bytes src = pictures::make(pictures::Kind::Noise, 5, 3);
  auto file = write_dds(src, 5, 3, DdsWriteFormat::Dxt1, false);
  ASSERT_TRUE(file.ok());
  ASSERT_EQ(file->size(), 128u + 16u);
  Texels16 edge{}, first{};
  for (std::uint32_t k = 0; k < 16; ++k) {
    const std::uint32_t y = std::min(k / 4, 2u);
    for (std::size_t c = 0; c < 4; ++c) {
      edge[k][c] = src[(y * 5 + 4) * 4 + c];
      first[k][c] = src[(y * 5 + k % 4) * 4 + c];
    }
  }
  EXPECT_EQ(Bytes(file->begin() + 128, file->begin() + 136), bytes_of(dxt1_block(first)));
  EXPECT_EQ(Bytes(file->begin() + 136, file->end()), bytes_of(dxt1_block(edge)));
}

TEST(DdsWrite, ChooseFormatByAlpha) {
  struct Case {
    Bytes texels;
    DdsWriteFormat want;
  };
  const Case cases[] = {
      {{1, 2, 3, 255, 4, 5, 6, 255}, DdsWriteFormat::Dxt1},
      {{1, 2, 3, 255, 4, 5, 6, 0}, DdsWriteFormat::Dxt3},
      {{1, 2, 3, 0, 4, 5, 6, 128}, DdsWriteFormat::Dxt5},
      {{1, 2, 3}, DdsWriteFormat::Dxt1},              // no whole texel
      {{1, 2, 3, 255, 9, 9, 9}, DdsWriteFormat::Dxt1},  // trailing bytes ignored
  };
  for (const auto& c : cases) EXPECT_EQ(choose_format(c.texels), c.want);
}

TEST(DdsWrite, MipChainSizesAndBoxFilter) {
  struct Case {
    std::uint32_t w, h;
    std::size_t levels;
  };
  for (auto [w, h, levels] : {Case{256, 64, 9}, Case{32768, 1, 16}, Case{1, 1, 1}, Case{3, 5, 3}}) {
    auto chain = mip_chain(Bytes(std::size_t{w} * h * 4, 0), w, h);
    ASSERT_TRUE(chain.ok());
    ASSERT_EQ(chain->size(), levels) << w << "x" << h;
    EXPECT_EQ(chain->back().width, 1u);
    EXPECT_EQ(chain->back().height, 1u);
  }
  // 3 x 1: level 1 is 1 x 1 from texels 0 and 1 (the odd column is dropped),
  // and the single row is used twice: (a + b + a + b + 2) >> 2 per channel.
  auto chain = mip_chain(Bytes{0, 10, 255, 1, 3, 11, 255, 2, 200, 200, 200, 200}, 3, 1);
  ASSERT_TRUE(chain.ok());
  ASSERT_EQ(chain->size(), 2u);
  EXPECT_EQ((*chain)[1].texels, (Bytes{2, 11, 255, 2}));
}

TEST(DdsWrite, Errors) {
  struct Case {
    const char* what;
    Result<Bytes> got;
    ErrorKind kind;
    std::string line;
  };
  auto levels = [](std::size_t n) {
    std::vector<Level> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({1, 1, Bytes(4, 0)});
    return out;
  };
  auto wrong_level = [] {
    auto chain = mip_chain(Bytes(256 * 256 * 4, 0), 256, 256).value();
    chain[1] = {64, 64, Bytes(64 * 64 * 4, 0)};
    return chain;
  };
  const Case cases[] = {
      {"width 0", write_dds({}, 0, 4, DdsWriteFormat::Dxt1, false), ErrorKind::Limit,
       "0x4 is outside the 1..=32768 texel bound"},
      {"width 32769", write_dds(Bytes(3), 32769, 1, DdsWriteFormat::Dxt1, true), ErrorKind::Limit,
       "32769x1 is outside the 1..=32768 texel bound"},
      {"bytes", write_dds(Bytes(15), 2, 2, DdsWriteFormat::Bgra8, false), ErrorKind::Schema, "2x2 needs 16 bytes, 15 given"},
      {"empty", encode_dds({}, DdsWriteFormat::Dxt1), ErrorKind::Schema, "a DDS needs at least one mip level"},
      {"33 levels", encode_dds(levels(33), DdsWriteFormat::Dxt1), ErrorKind::Limit,
       "33 mip levels exceeds the 32-level bound"},
      {"level size", encode_dds(wrong_level(), DdsWriteFormat::Dxt5), ErrorKind::Schema,
       "mip level 1 is 64x64, the chain's size is 128x128"},
      {"level bytes", encode_dds({{2, 1, Bytes(7, 0)}, {1, 1, Bytes(4, 0)}}, DdsWriteFormat::Dxt1), ErrorKind::Schema,
       "2x1 needs 8 bytes, 7 given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.got.ok());
    EXPECT_EQ(c.got.error().kind(), c.kind);
    EXPECT_EQ(c.got.error().context(), (std::vector<std::string>{"dds write", c.line}));
  }
}

// Our reader reads back what we write: exactly for BGRA, and every block
// format within the rounding of its colour steps on smooth content.
TEST(DdsWrite, ReadsBackThroughTheReader) {
  const std::uint32_t w = 24, h = 20;
  Bytes src = pictures::make(pictures::Kind::SoftAlpha, w, h);
  struct Case {
    DdsWriteFormat format;
    double min_psnr;
  };
  for (auto [format, min_psnr] : {Case{DdsWriteFormat::Bgra8, 99}, Case{DdsWriteFormat::Dxt3, 30},
                                  Case{DdsWriteFormat::Dxt5, 30}}) {
    SCOPED_TRACE(static_cast<int>(format));
    auto file = write_dds(src, w, h, format, true);
    ASSERT_TRUE(file.ok());
    auto dds = Dds::parse(*file);
    ASSERT_TRUE(dds.ok()) << dds.error().display();
    EXPECT_EQ(dds->level_count(), 5u);
    auto decoded = dds->decode();
    ASSERT_TRUE(decoded.ok()) << decoded.error().display();
    ASSERT_EQ(decoded->width, w);
    EXPECT_GE(pictures::psnr(src, decoded->rgba), min_psnr);
  }
  Bytes opaque = pictures::make(pictures::Kind::Waves, w, h);
  auto file = write_dds(opaque, w, h, DdsWriteFormat::Dxt1, false);
  ASSERT_TRUE(file.ok());
  auto decoded = Dds::parse(*file).value().decode();
  ASSERT_TRUE(decoded.ok());
  EXPECT_GE(pictures::psnr(opaque, decoded->rgba), 26);
}
