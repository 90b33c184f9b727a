#include "rw/image/bc_encode.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "pictures.hpp"
#include "rw/image/bc7_encoder.hpp"
#include "rw/image/bcn.hpp"

using namespace rw_image;
using namespace rw_image::bc_encode;

namespace {

// The 16 3-bit indices after the two endpoint bytes of a BC4 block.
std::array<std::uint32_t, 16> bc4_indices(const std::uint8_t* b) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= std::uint64_t{b[2 + i]} << (8 * i);
  std::array<std::uint32_t, 16> out{};
  for (int k = 0; k < 16; ++k) out[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>((bits >> (3 * k)) & 7);
  return out;
}

Texels16 texels_of(const Bytes& rgba) {
  Texels16 t{};
  for (std::size_t k = 0; k < 16; ++k) {
    for (std::size_t c = 0; c < 4; ++c) t[k][c] = rgba[k * 4 + c];
  }
  return t;
}

// A compressor stub that records what it was handed and returns fixed blocks.
struct Recorder {
  Bc7Profile profile;
  Bytes texels;
  std::uint32_t width = 0, height = 0, stride = 0;
  const std::uint8_t* data = nullptr;
  Bytes reply;
  int calls = 0;
  Bc7Compressor fn() {
    return [this](const Bc7Profile& p, const Bc7Surface& s) {
      ++calls;
      profile = p;
      texels.assign(s.texels.begin(), s.texels.end());
      data = s.texels.data();
      width = s.width, height = s.height, stride = s.stride;
      return reply.empty() ? Bytes(std::size_t{s.width / 4} * (s.height / 4) * 16, 0) : reply;
    };
  }
};

// A mode 6 block whose every texel decodes to (r, g, b, a) with a, r, g, b even.
Bytes mode6_solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  std::array<std::uint8_t, 16> bytes{};
  unsigned pos = 0;
  auto put = [&](unsigned v, unsigned n) {
    for (unsigned i = 0; i < n; ++i, ++pos) {
      if ((v >> i) & 1u) bytes[pos / 8] = static_cast<std::uint8_t>(bytes[pos / 8] | (1u << (pos % 8)));
    }
  };
  put(1u << 6, 7);
  for (unsigned v : {r, g, b, a}) put(v >> 1, 7), put(v >> 1, 7);
  put(0, 2);  // p-bits 0; indices stay 0
  return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

TEST(Bc4, Blocks) {
  std::array<std::uint8_t, 16> equal{};
  equal.fill(77);
  EXPECT_EQ(bc4_block(equal), (std::array<std::uint8_t, 8>{77, 77, 0, 0, 0, 0, 0, 0}));

  std::array<std::uint8_t, 16> mixed{};
  for (std::size_t k = 0; k < 16; ++k) mixed[k] = k % 3 == 0 ? 255 : k % 3 == 1 ? 0 : 128;
  auto b = bc4_block(mixed);
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(b[1], 0);
  auto idx = bc4_indices(b.data());
  for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(idx[k], k % 3 == 0 ? 0u : k % 3 == 1 ? 1u : 4u) << k;

  // Every value decodes within half a palette step through the block decoder.
  std::array<std::uint8_t, 16> ramp{};
  for (std::size_t k = 0; k < 16; ++k) ramp[k] = static_cast<std::uint8_t>(40 + 9 * k);
  auto rb = bc4_block(ramp);
  std::array<std::uint32_t, 16> out{};
  ASSERT_FALSE(bcn::decode_bc4(ByteView(rb.data(), 8), 4, 4, out).has_value());
  for (std::size_t k = 0; k < 16; ++k) EXPECT_LE(std::abs(static_cast<int>((out[k] >> 16) & 255) - ramp[k]), 10) << k;
}

TEST(Bc4, LevelsPickTheirChannelAndClampEdges) {
  // 2 x 2 picture: red 10, 20 / 30, 40; green 200 everywhere but one 100.
  Bytes px{10, 200, 1, 255, 20, 200, 2, 255, 30, 100, 3, 255, 40, 200, 4, 255};
  Bytes bc5 = encode_bc5(px, 2, 2);
  ASSERT_EQ(bc5.size(), 16u);
  auto grid = [](std::array<std::uint8_t, 4> v) {
    std::array<std::uint8_t, 16> out{};
    for (std::size_t k = 0; k < 16; ++k) out[k] = v[std::min<std::size_t>(k / 4, 1) * 2 + std::min<std::size_t>(k % 4, 1)];
    return out;
  };
  auto red = bc4_block(grid({10, 20, 30, 40})), green = bc4_block(grid({200, 200, 100, 200}));
  EXPECT_EQ(Bytes(bc5.begin(), bc5.begin() + 8), Bytes(red.begin(), red.end()));
  EXPECT_EQ(Bytes(bc5.begin() + 8, bc5.end()), Bytes(green.begin(), green.end()));
  auto blue = bc4_block(grid({1, 2, 3, 4}));
  EXPECT_EQ(encode_bc4(px, 2, 2, 2), Bytes(blue.begin(), blue.end()));
  EXPECT_TRUE(encode_bc4(px, 0, 2, 0).empty());
  // Bytes past a short buffer read as 0.
  auto tail = bc4_block(grid({10, 20, 30, 0}));
  EXPECT_EQ(encode_bc4(Bytes(px.begin(), px.begin() + 12), 2, 2, 0), Bytes(tail.begin(), tail.end()));
}

TEST(Bc7Driver, PadsToMultiplesOfFourAndPicksTheProfile) {
  Bytes px = pictures::make(pictures::Kind::Noise, 6, 6);
  Recorder rec;
  Bytes out = encode_bc7(px, 6, 6, false, rec.fn());
  EXPECT_EQ(out.size(), 4u * 16u);
  EXPECT_EQ(rec.profile, opaque_profile());
  ASSERT_EQ(rec.width, 8u);
  ASSERT_EQ(rec.height, 8u);
  EXPECT_EQ(rec.stride, 32u);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        ASSERT_EQ(rec.texels[(y * 8 + x) * 4 + c], px[(std::min(y, 5u) * 6 + std::min(x, 5u)) * 4 + c]) << x << "," << y;
      }
    }
  }
  // A 4 x 4 picture is handed over as it is, with the alpha profile.
  Bytes four = pictures::make(pictures::Kind::Noise, 4, 4);
  encode_bc7(four, 4, 4, true, rec.fn());
  EXPECT_EQ(rec.data, four.data());
  EXPECT_EQ(rec.profile, alpha_profile());
}

TEST(Bc7Driver, ShortBuffersPadWithOpaqueBlackAndAreNeverOverread) {
  struct Case {
    std::uint32_t w, h;
    std::size_t given;
  };
  for (auto [w, h, given] : {Case{5, 3, 20}, Case{4, 4, 40}, Case{8, 4, 0}}) {
    SCOPED_TRACE(given);
    Bytes px(given, 200);
    Recorder rec;
    encode_bc7(px, w, h, false, rec.fn());
    EXPECT_NE(rec.data, px.data());
    const std::uint32_t pw = (w + 3) / 4 * 4;
    for (std::uint32_t y = 0; y < rec.height; ++y) {
      for (std::uint32_t x = 0; x < rec.width; ++x) {
        const std::size_t at = (std::size_t{std::min(y, h - 1)} * w + std::min(x, w - 1)) * 4;
        const bool present = at + 4 <= given;
        const std::uint8_t* t = &rec.texels[(y * pw + x) * 4];
        EXPECT_EQ(Bytes(t, t + 4), present ? Bytes(4, 200) : (Bytes{0, 0, 0, 255})) << x << "," << y;
      }
    }
  }
}

TEST(Bc7Driver, RepairsOnlyWithAlpha) {
  // A 4 x 4 cut-out: left half alpha 0, right half 255. The stub's block
  // decodes every texel as alpha 10, flipping both halves.
  Bytes px;
  for (int k = 0; k < 16; ++k) px.insert(px.end(), {50, 60, 70, static_cast<std::uint8_t>(k % 4 < 2 ? 0 : 255)});
  Recorder rec;
  rec.reply = mode6_solid(50, 60, 70, 10);
  EXPECT_EQ(encode_bc7(px, 4, 4, false, rec.fn()), rec.reply);
  Bytes repaired = encode_bc7(px, 4, 4, true, rec.fn());
  auto want = mode5_block(texels_of(px));
  EXPECT_EQ(repaired, Bytes(want.begin(), want.end()));
  // A reply of the wrong size cannot be decoded: it is returned unrepaired.
  rec.reply = Bytes(8, 0);
  EXPECT_EQ(encode_bc7(px, 4, 4, true, rec.fn()), rec.reply);
}

TEST(Bc7Driver, OurCompressorKeepsCutoutEdgesAfterRepair) {
  const std::uint32_t w = 30, h = 22;
  Bytes px = pictures::make(pictures::Kind::Cutout, w, h);
  // Sprinkle single hidden texels into the visible area, the hardest case.
  for (std::uint32_t i = 0; i < w * h; i += 37) px[i * 4 + 3] = px[i * 4 + 3] == 255 ? 0 : 255;
  Bytes a = encode_bc7(px, w, h, true, bc7_encoder::compressor(2));
  EXPECT_EQ(a, encode_bc7(px, w, h, true, bc7_encoder::compressor(1)));
  const std::uint32_t pw = 32, ph = 24;
  std::vector<std::uint32_t> out(std::size_t{pw} * ph);
  ASSERT_FALSE(bcn::decode_bc7(a, pw, ph, out).has_value());
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t src = px[(y * w + x) * 4 + 3], got = out[y * pw + x] >> 24;
      if (src == 0) EXPECT_LE(got, 4u) << x << "," << y;
      if (src == 255) EXPECT_GE(got, 5u) << x << "," << y;
    }
  }
}

TEST(Repair, ReplacesOnlyFlippedWholeBlocks) {
  // Two blocks side by side, both a cut-out; the decoded level shows a hidden
  // texel of block 0 at alpha 9 and leaves block 1 right.
  const std::uint32_t w = 8, h = 4;
  Bytes src, decoded;
  for (std::uint32_t i = 0; i < w * h; ++i) {
    const std::uint8_t a = i % 2 == 0 ? 0 : 255;
    src.insert(src.end(), {100, 100, 100, a});
    decoded.insert(decoded.end(), {100, 100, 100, a});
  }
  decoded[3] = 9;
  Bytes blocks(32, 0xAB);
  EXPECT_EQ(repair_level(src, w, h, blocks, decoded), 1u);
  Texels16 first{};
  for (std::size_t k = 0; k < 16; ++k) first[k] = {100, 100, 100, static_cast<std::uint8_t>(k % 2 == 0 ? 0 : 255)};
  auto want = mode5_block(first);
  EXPECT_EQ(Bytes(blocks.begin(), blocks.begin() + 16), Bytes(want.begin(), want.end()));
  EXPECT_EQ(Bytes(blocks.begin() + 16, blocks.end()), Bytes(16, 0xAB));
  auto texels = bcn::bc7_block(blocks.data());
  for (std::size_t k = 0; k < 16; ++k) {
    if (k % 2 == 0) EXPECT_EQ(texels[k][3], 0) << k;
    else EXPECT_GE(texels[k][3], 5) << k;
  }

  struct Case {
    const char* what;
    Bytes src, decoded;
    std::uint32_t w, h;
    std::size_t blocks, want;
  };
  const Case cases[] = {
      {"alphas 1 to 4 are never repaired", Bytes(64, 3), Bytes(64, 200), 4, 4, 16, 0},
      {"hidden stays hidden at 4", Bytes(64, 0), Bytes(64, 4), 4, 4, 16, 0},
      {"visible dropped to 4", Bytes(64, 7), Bytes(64, 4), 4, 4, 16, 1},
      {"2 x 8 has no whole block", Bytes(64, 0), Bytes(64, 255), 2, 8, 16, 0},
      {"block past the buffer is skipped", Bytes(64, 0), Bytes(64, 255), 4, 4, 15, 0},
      {"short decoded reads alpha 0", Bytes(64, 255), Bytes(10, 255), 4, 4, 16, 1},
  };
  for (const auto& c : cases) {
    Bytes b(c.blocks, 0);
    EXPECT_EQ(repair_level(c.src, c.w, c.h, b, c.decoded), c.want) << c.what;
  }
}

TEST(Mode5, BlockFields) {
  // Every alpha 0: alpha endpoints 0 and 0, alpha indices 0; colour from all 16.
  Texels16 clear{};
  for (std::size_t k = 0; k < 16; ++k) clear[k] = {static_cast<std::uint8_t>(k * 16), 0, 0, 0};
  auto b = mode5_block(clear);
  EXPECT_EQ(b[0], 0x20);  // mode 5, rotation 0
  auto decoded = bcn::bc7_block(b.data());
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_EQ(decoded[k][3], 0);
    EXPECT_LE(std::abs(decoded[k][0] - static_cast<int>(k * 16)), 40) << k;
  }
  // Bits 50-127 hold the alpha endpoints (0, 0), colour indices and alpha
  // indices; with every alpha index 0 bits 97-127 are zero.
  EXPECT_EQ(b[12] & 0xFE, 0);
  EXPECT_EQ(b[13] | b[14] | b[15], 0);

  // Mixed alpha, colour along a diagonal: the endpoints come from the visible
  // texels only, so those decode near their colour; hidden ones keep alpha 0.
  Texels16 mixed{};
  for (std::size_t k = 0; k < 16; ++k) {
    const auto v = static_cast<std::uint8_t>(255 - k * 17);
    mixed[k] = {v, v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(k < 8 ? 255 : k == 8 ? 3 : 0)};
  }
  auto m = mode5_block(mixed);
  auto dm = bcn::bc7_block(m.data());
  for (std::size_t k = 0; k < 16; ++k) {
    if (mixed[k][3] == 0) EXPECT_EQ(dm[k][3], 0) << k;
    if (mixed[k][3] == 255) EXPECT_EQ(dm[k][3], 255) << k;
    if (mixed[k][3] >= 5) EXPECT_LE(std::abs(dm[k][0] - mixed[k][0]), 24) << k;
  }
}

TEST(Classify, Table) {
  auto picture = [](std::initializer_list<std::array<std::uint8_t, 4>> texels) {
    Bytes out;
    for (const auto& t : texels) out.insert(out.end(), t.begin(), t.end());
    return out;
  };
  const Bytes normal = picture({{128, 120, 255, 255}, {128, 136, 255, 255}});
  struct Case {
    const char* name;
    Bytes texels;
    Class want;
  };
  const Case cases[] = {
      {"any", picture({{9, 9, 9, 255}, {200, 200, 200, 255}}), Class::Grey},
      {"rock_normal", picture({{9, 9, 9, 255}}), Class::Grey},
      {"Rock_NORMAL.tga", normal, Class::Normal},
      {"wall_nrm", normal, Class::Normal},
      {"BumpMap", normal, Class::Normal},
      {"rock", normal, Class::Colour},
      {"normal", picture({{128, 120, 255, 255}, {128, 136, 254, 254}}), Class::Colour},
      {"normal", picture({{128, 128, 150, 255}, {128, 128, 180, 255}}), Class::Colour},  // mean blue below 200
      {"normal", picture({{200, 128, 255, 255}, {200, 128, 240, 255}}), Class::Colour},  // red too far from 128
      {"normal", Bytes{1, 2, 3}, Class::Colour},
  };
  for (const auto& c : cases) EXPECT_EQ(classify(c.name, c.texels), c.want) << c.name;
  EXPECT_EQ(class_name(Class::Normal), "normal");
}

TEST(Fnv, KnownValues) {
  EXPECT_EQ(fnv1a64({}), 0xcbf29ce484222325ull);
  const std::uint8_t a[] = {'a'};
  EXPECT_EQ(fnv1a64(a), 0xaf63dc4c8601ec8cull);
}
