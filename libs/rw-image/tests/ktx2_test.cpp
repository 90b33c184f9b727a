#include <gtest/gtest.h>
#include <zstd.h>

#include "fixture.hpp"
#include "rw/image/ktx2.hpp"

using namespace rw_image;
using fixture::Bytes;
using fixture::get_u32;
using fixture::get_u64;
using fixture::lines;
using L = std::vector<std::string>;

namespace {

Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

// A texture of `count` levels with distinct block bytes.
Ktx2Image texture(Ktx2Format format, std::uint32_t w, std::uint32_t h, std::size_t count) {
  Ktx2Image img;
  img.format = format;
  img.width = w;
  img.height = h;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t lw = std::max(1u, w >> i), lh = std::max(1u, h >> i);
    img.levels.push_back(pattern(format.level_bytes(lw, lh).value(), static_cast<std::uint8_t>(i)));
  }
  return img;
}

Bytes alpha_key(const std::string& value) { return fixture::text(value); }

}  // namespace

TEST(Ktx2, WriteThenParseRoundTripsEveryFormatAndLevelCount) {
  for (Ktx2Format format : {Ktx2Format::Bc7Srgb, Ktx2Format::Bc5, Ktx2Format::Bc4}) {
    for (std::size_t count : {1u, 2u, 7u}) {
      Ktx2Image img = texture(format, 64, 40, count);
      img.alpha = count == 2 ? AlphaClass::Sheet : AlphaClass::Cutout;
      img.verdicts = std::pair<std::uint8_t, std::uint8_t>{1, 0};
      Bytes file = img.write(3).value();
      auto back = Ktx2Image::parse(file).value();
      EXPECT_EQ(back.levels, img.levels);
      EXPECT_EQ(back.width, 64u);
      EXPECT_EQ(back.height, 40u);
      EXPECT_EQ(back.format, format);
      EXPECT_EQ(back.alpha, img.alpha);
      EXPECT_FALSE(back.verdicts.has_value());
      auto mip0 = Ktx2Image::parse_mip0(file).value();
      ASSERT_EQ(mip0.levels.size(), 1u);
      EXPECT_EQ(mip0.levels[0], img.levels[0]);
      auto v = verdicts_of(file).value();
      EXPECT_TRUE(v.black_sheet);
      EXPECT_FALSE(v.ground_decal_sheet);
      EXPECT_EQ(v.sheet, count == 2);
      EXPECT_EQ(v.cutout, count != 2);
    }
  }
}

TEST(Ktx2, WrittenLayout) {
  Ktx2Image one = texture(Ktx2Format::Bc7Srgb, 4, 4, 1);
  Bytes file = one.write(3).value();
  EXPECT_EQ(get_u32(file, 12), 146u);
  EXPECT_EQ(get_u32(file, 16), 1u);
  EXPECT_EQ(get_u32(file, 36), 1u);
  EXPECT_EQ(get_u32(file, 44), 2u);
  EXPECT_EQ(get_u32(file, 48), 104u);
  EXPECT_EQ(get_u32(file, 52), 44u);
  EXPECT_EQ(get_u32(file, 56), 148u);
  EXPECT_EQ(file.size() % 16, 0u);
  // Data format descriptor: total size, version 2 with block size 40, BC7 sRGB model.
  EXPECT_EQ(get_u32(file, 104), 44u);
  EXPECT_EQ(get_u32(file, 112), 2u | 40u << 16);
  EXPECT_EQ((Bytes{file[116], file[117], file[118], file[119], file[120], file[121], file[124]}),
            (Bytes{134, 1, 2, 0, 3, 3, 16}));
  EXPECT_EQ((Bytes{file[132], file[133], file[134], file[135]}), (Bytes{0, 0, 127, 0}));
  EXPECT_EQ(get_u32(file, 144), 0xFFFFFFFFu);
  // Key/value data: each entry padded to 4 bytes, the padding counted.
  Bytes kvd;
  fixture::u32(kvd, 41);
  fixture::append(kvd, fixture::text("KTXwriter"));
  kvd.push_back(0);
  fixture::append(kvd, fixture::text("Emberlane rwkit assets.convert"));
  kvd.insert(kvd.end(), {0, 0, 0, 0});
  fixture::u32(kvd, 15);
  fixture::append(kvd, fixture::text("ELAlpha"));
  kvd.push_back(0);
  fixture::append(kvd, fixture::text("opaque"));
  kvd.insert(kvd.end(), {0, 0});
  EXPECT_EQ(get_u32(file, 60), kvd.size());
  EXPECT_EQ(Bytes(file.begin() + 148, file.begin() + 148 + static_cast<std::ptrdiff_t>(kvd.size())), kvd);

  // Five levels: stored smallest first on 16-byte boundaries, each one zstd frame.
  Ktx2Image chain = texture(Ktx2Format::Bc5, 16, 16, 5);
  file = chain.write(3).value();
  const std::uint64_t data_start = (get_u32(file, 56) + get_u32(file, 60) + 15) / 16 * 16;
  std::uint64_t expected_offset = data_start;
  for (std::size_t i = 5; i-- > 0;) {
    const std::size_t entry = 80 + 24 * i;
    const std::uint64_t offset = get_u64(file, entry), length = get_u64(file, entry + 8);
    EXPECT_EQ(offset, expected_offset) << i;
    EXPECT_EQ(get_u64(file, entry + 16), chain.levels[i].size());
    Bytes raw(chain.levels[i].size());
    EXPECT_EQ(ZSTD_decompress(raw.data(), raw.size(), file.data() + offset, length), raw.size());
    EXPECT_EQ(raw, chain.levels[i]);
    expected_offset = (offset + length + 15) / 16 * 16;
  }
  EXPECT_EQ(file.size(), expected_offset);
}

TEST(Ktx2, LevelSizes) {
  EXPECT_EQ(Ktx2Format(Ktx2Format::Bc4).level_bytes(1, 1), 8u);
  EXPECT_EQ(Ktx2Format(Ktx2Format::Bc7Srgb).level_bytes(5, 5), 64u);
  EXPECT_EQ(Ktx2Format(Ktx2Format::Bc5).level_bytes(16384, 1), 65536u);
}

TEST(Ktx2, WriteRefusals) {
  Ktx2Image none = texture(Ktx2Format::Bc4, 4, 4, 0);
  EXPECT_EQ(lines(none.write(3)), (L{"ktx2", "0 levels"}));
  Ktx2Image many = texture(Ktx2Format::Bc4, 1 << 16, 1, 17);
  EXPECT_EQ(lines(many.write(3)), (L{"ktx2", "17 levels"}));
  Ktx2Image wrong = texture(Ktx2Format::Bc7Srgb, 8, 8, 2);
  wrong.levels[1].push_back(0);
  EXPECT_EQ(lines(wrong.write(3)), (L{"ktx2", "level 1 has 17 bytes, needs 16"}));
}

TEST(Ktx2, ReadRefusals) {
  const Bytes block16(16, 0), block8(8, 0);
  auto made = [&](auto change) {
    fixture::Ktx2 k;
    k.levels = {block16};
    change(k);
    return k.file();
  };
  Bytes good = made([](auto&) {});
  auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
  Bytes outside = good;
  fixture::set_u32(outside, 80, static_cast<std::uint32_t>(good.size() - 15));
  Bytes garbage = made([](auto& k) { k.scheme = 2; });
  struct Case {
    Bytes file;
    ErrorKind kind;
    std::string line;
  } cases[] = {
      {cut(11), ErrorKind::Parse, "no KTX2 identifier"},
      {fixture::text("DDS 12345678"), ErrorKind::Parse, "no KTX2 identifier"},
      {cut(47), ErrorKind::Parse, "truncated header"},
      {cut(63), ErrorKind::Parse, "truncated header"},
      {made([](auto& k) { k.vk_format = 141; }), ErrorKind::Unsupported, "vkFormat 141 is not BC7 sRGB, BC5 or BC4"},
      {made([](auto& k) { k.width = 0; }), ErrorKind::Parse, "dimensions 0x4"},
      {made([](auto& k) { k.height = 16385; }), ErrorKind::Parse, "dimensions 4x16385"},
      {made([](auto& k) { k.depth = 2; }), ErrorKind::Unsupported, "only 2D single-layer single-face textures"},
      {made([](auto& k) { k.faces = 6; }), ErrorKind::Unsupported, "only 2D single-layer single-face textures"},
      {made([](auto& k) { k.level_count = 17; }), ErrorKind::Parse, "17 levels"},
      {made([](auto& k) { k.scheme = 1; }), ErrorKind::Unsupported, "supercompression scheme 1"},
      {cut(100), ErrorKind::Parse, "truncated level index"},
      {made([&](auto& k) { k.vk_format = 139; }), ErrorKind::Parse, "level 0 declares 16 bytes, the format needs 8"},
      {outside, ErrorKind::Parse, "level 0 lies outside the file"},
      {garbage, ErrorKind::Parse, "level 0 zstd: Unknown frame descriptor"},
      {made([&](auto& k) { k.levels = {block16, block8}; }), ErrorKind::Parse,
       "level 1 declares 8 bytes, the format needs 16"},
  };
  for (const auto& c : cases) {
    auto r = Ktx2Image::parse(c.file);
    ASSERT_FALSE(r.ok()) << c.line;
    EXPECT_EQ(r.error().kind(), c.kind) << c.line;
    EXPECT_EQ(r.error().context(), (L{"ktx2", c.line}));
  }
  // A stored level of the right declared size that holds fewer bytes.
  Bytes frame(ZSTD_compressBound(8));
  frame.resize(ZSTD_compress(frame.data(), frame.size(), block8.data(), 8, 3));
  fixture::Ktx2 k;
  k.scheme = 2;
  k.levels = {frame};
  Bytes file = k.file();
  fixture::set_u32(file, 96, 16);
  EXPECT_EQ(lines(Ktx2Image::parse(file)), (L{"ktx2", "level 0 holds 8 bytes, expected 16"}));
  // A frame that holds more than the level is cut off by zstd.
  Bytes big(ZSTD_compressBound(32));
  Bytes raw32(32, 1);
  big.resize(ZSTD_compress(big.data(), big.size(), raw32.data(), 32, 3));
  k.levels = {big};
  file = k.file();
  fixture::set_u32(file, 96, 16);
  EXPECT_EQ(lines(Ktx2Image::parse(file)), (L{"ktx2", "level 0 zstd: Destination buffer is too small"}));
}

TEST(Ktx2, Mip0ReadsOnlyTheFirstIndexEntry) {
  fixture::Ktx2 k;
  k.levels = {Bytes(16, 5)};
  k.level_count = 10;  // nine index entries are missing
  Bytes file = k.file();
  auto mip0 = Ktx2Image::parse_mip0(file).value();
  EXPECT_EQ(mip0.levels, (std::vector<Bytes>{Bytes(16, 5)}));
  EXPECT_FALSE(Ktx2Image::parse(file).ok());
}

TEST(Ktx2, AlphaKey) {
  struct Case {
    std::vector<std::pair<std::string, Bytes>> keys;
    AlphaClass expected;
  } cases[] = {
      {{}, AlphaClass::Opaque},
      {{{"ELAlpha", alpha_key(std::string("sheet\0", 6))}}, AlphaClass::Sheet},
      {{{"ELAlpha", alpha_key("cutout")}}, AlphaClass::Cutout},
      {{{"ELAlpha", alpha_key(std::string("Opaque\0", 7))}, {"ELAlpha", alpha_key(std::string("translucent\0", 12))}},
       AlphaClass::Translucent},
      {{{"ELAlpha", alpha_key(std::string("sheet\0\0", 7))}}, AlphaClass::Opaque},
      {{{"KTXwriter", alpha_key(std::string("x\0", 2))}, {"ELAlphaX", alpha_key("sheet")}}, AlphaClass::Opaque},
  };
  for (const auto& c : cases) {
    fixture::Ktx2 k;
    k.levels = {Bytes(16)};
    k.keys = c.keys;
    Bytes file = k.file();
    EXPECT_EQ(alpha_of(file), c.expected);
    EXPECT_EQ(Ktx2Image::shape_with_alpha(file).value().alpha, c.expected);
  }
  // A key/value range one byte beyond the file reads as opaque and has no verdicts.
  fixture::Ktx2 k;
  k.keys = {{"ELAlpha", alpha_key("sheet")}, {"ELVerdicts", alpha_key("1,1")}};
  Bytes file = k.file();
  ASSERT_EQ(alpha_of(file), AlphaClass::Sheet);
  ASSERT_TRUE(verdicts_of(file).has_value());
  fixture::set_u32(file, 60, static_cast<std::uint32_t>(file.size() - get_u32(file, 56) + 1));
  EXPECT_EQ(alpha_of(file), AlphaClass::Opaque);
  EXPECT_FALSE(verdicts_of(file).has_value());
}

TEST(Ktx2, VerdictsKey) {
  struct Case {
    std::string value;
    std::optional<KeyVerdicts> expected;
  } cases[] = {
      {std::string(" 1 ,\t0 \0", 8), KeyVerdicts{true, false, false, false, true}},
      {"0,1", KeyVerdicts{true, false, false, true, false}},
      {"true,false", KeyVerdicts{true, false, false, false, false}},
      {"1", std::nullopt},
      {"\xff,1", std::nullopt},
  };
  for (const auto& c : cases) {
    fixture::Ktx2 k;
    k.keys = {{"ELVerdicts", fixture::text(c.value)}};
    EXPECT_EQ(verdicts_of(k.file()), c.expected) << c.value;
  }
  fixture::Ktx2 none;
  none.keys = {{"ELAlpha", alpha_key("sheet")}};
  EXPECT_EQ(verdicts_of(none.file()), std::nullopt);
}

TEST(Ktx2, AlphaClassOfTexels) {
  auto of = [](std::initializer_list<std::uint8_t> alphas) {
    Bytes rgba;
    for (auto a : alphas) rgba.insert(rgba.end(), {9, 9, 9, a});
    rgba.push_back(0);  // a trailing part texel is ignored
    return AlphaClass::of_rgba(rgba);
  };
  EXPECT_EQ(of({}), AlphaClass::Opaque);
  EXPECT_EQ(of({255, 255}), AlphaClass::Opaque);
  EXPECT_EQ(of({0, 255}), AlphaClass::Cutout);
  EXPECT_EQ(of({0}), AlphaClass::Cutout);
  EXPECT_EQ(of({0, 128}), AlphaClass::Sheet);
  EXPECT_EQ(of({0, 128, 255}), AlphaClass::Translucent);
}

TEST(Ktx2, IntoBlockImageFlags) {
  struct Case {
    Ktx2Format format;
    AlphaClass alpha;
    bool transparent, opaque, partial;
  } cases[] = {
      {Ktx2Format::Bc5, AlphaClass::Sheet, false, true, false},
      {Ktx2Format::Bc4, AlphaClass::Cutout, false, true, false},
      {Ktx2Format::Bc7Srgb, AlphaClass::Opaque, false, true, false},
      {Ktx2Format::Bc7Srgb, AlphaClass::Cutout, true, true, false},
      {Ktx2Format::Bc7Srgb, AlphaClass::Translucent, false, true, true},
      {Ktx2Format::Bc7Srgb, AlphaClass::Sheet, false, false, true},
  };
  for (const auto& c : cases) {
    Ktx2Image img = texture(c.format, 8, 2, 3);
    img.alpha = c.alpha;
    BlockImage b = std::move(img).into_block_image();
    EXPECT_EQ((std::array<bool, 3>{b.has_transparent, b.has_opaque, b.has_partial}),
              (std::array<bool, 3>{c.transparent, c.opaque, c.partial}));
    EXPECT_EQ(b.format, c.format.pixel_format());
    ASSERT_EQ(b.levels.size(), 3u);
    EXPECT_EQ(b.levels[2].width, 2u);
    EXPECT_EQ(b.levels[2].height, 1u);
  }
}
