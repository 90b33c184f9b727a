#include "rw/ui/art/texture.hpp"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "fixture.hpp"

using fixture::Picture;
using rw_ui::AxisTap;
using rw_ui::Texture;

namespace {

// A picture that packs well: smooth ramps with a little structure.
std::uint32_t ramp_texel(std::uint32_t x, std::uint32_t y) {
  return (x & 0xFF) | (y & 0xFF) << 8 | ((x ^ y) & 0x0F) << 16 | 0xFF000000u;
}
Picture ramp(std::uint32_t w, std::uint32_t h) {
  Picture p{w, h, rw_ui::Bytes(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) p.set(x, y, ramp_texel(x, y));
  return p;
}

Picture noise(std::uint32_t w, std::uint32_t h) {
  Picture p{w, h, rw_ui::Bytes(std::size_t{w} * h * 4)};
  std::mt19937 gen(7);
  for (auto& b : p.rgba) b = static_cast<std::uint8_t>(gen());
  return p;
}

Texture make(const Picture& p) { return *Texture::from_rgba(p.width, p.height, p.rgba); }

std::size_t packed_total(const rw_ui::BandedShared& shared) {
  std::size_t total = 0;
  for (const auto& band : shared.bands) total += band.packed.size();
  return total;
}

void expect_same_texels(const Texture& t, const Picture& p) {
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x) ASSERT_EQ(t.texel(x, y), p.at(x, y)) << x << "," << y;
}

}  // namespace

TEST(Texture, FromRgbaRefusesBadSizes) {
  EXPECT_TRUE(Texture::from_rgba(2, 3, rw_ui::Bytes(24)).has_value());
  EXPECT_FALSE(Texture::from_rgba(0, 3, {}).has_value());
  EXPECT_FALSE(Texture::from_rgba(3, 0, {}).has_value());
  EXPECT_FALSE(Texture::from_rgba(2, 3, rw_ui::Bytes(23)).has_value());
  EXPECT_FALSE(Texture::from_rgba(1u << 31, 1u << 31, rw_ui::Bytes(4)).has_value());  // 2^62 texels
  const auto t = Texture::from_rgba(2, 3, rw_ui::Bytes(24));
  EXPECT_EQ(t->byte_len(), 24u);
  EXPECT_EQ(t->scale(), 0u);
}

TEST(Texture, PacksOnlyWhenLargeAndCompressible) {
  // 32,400 bytes: below the packing size.
  EXPECT_EQ(make(ramp(100, 81)).packed().banded(), nullptr);
  // 32,768 bytes of compressible texels pack within two thirds.
  const Texture small = make(Picture::filled(128, 64, 0xFF204080)).packed();
  ASSERT_NE(small.banded(), nullptr);
  EXPECT_LE(3 * packed_total(*small.banded()), 2 * 32768u);
  // Noise would not save a third.
  const Picture n = noise(256, 256);
  const Texture noisy = make(n).packed();
  EXPECT_EQ(noisy.banded(), nullptr);
  EXPECT_EQ(noisy.texel(17, 200), n.at(17, 200));
}

TEST(Texture, BandGeometry) {
  const Texture big = make(ramp(4096, 4096)).packed();
  ASSERT_NE(big.banded(), nullptr);
  EXPECT_EQ(big.banded()->rows_per_band, 64u);
  EXPECT_EQ(big.banded()->bands.size(), 64u);
  EXPECT_EQ(big.texel(4095, 4095), ramp_texel(4095, 4095));
  EXPECT_EQ(big.texel(7, 64 * 17 + 3), ramp_texel(7, 64 * 17 + 3));

  const Texture wide = make(Picture::filled(300000, 3, 0xFF102030)).packed();
  ASSERT_NE(wide.banded(), nullptr);
  EXPECT_EQ(wide.banded()->rows_per_band, 1u);
  EXPECT_EQ(wide.banded()->bands.size(), 3u);
  EXPECT_EQ(wide.texel(299999, 2), 0xFF102030u);

  // Band ids are unique in the process.
  EXPECT_LT(big.banded()->bands.back().id, wide.banded()->bands.front().id);
}

TEST(Texture, BandedReadsEqualPlainReads) {
  // 1000 x 300: 262 rows a band, the second band shorter.
  const Picture p = ramp(1000, 300);
  const Texture t = make(p).packed();
  ASSERT_NE(t.banded(), nullptr);
  EXPECT_EQ(t.banded()->rows_per_band, 262u);
  ASSERT_EQ(t.banded()->bands.size(), 2u);
  expect_same_texels(t, p);
  const auto all = t.rgba();
  EXPECT_TRUE(std::equal(all.bytes().begin(), all.bytes().end(), p.rgba.begin(), p.rgba.end()));

  // Plain storage hands out its own bytes.
  const Texture plain = make(p);
  EXPECT_EQ(plain.rgba().data(), plain.rgba().data());
}

TEST(Texture, ClampsCoordinates) {
  const Picture p = ramp(300, 200);
  for (const Texture& t : {make(p), make(p).packed()}) {
    EXPECT_EQ(t.texel(300 + 5, 0xFFFFFFFFu), p.at(299, 199));
    EXPECT_EQ(t.texel(0xFFFFFFFFu, 0), p.at(299, 0));
  }
}

TEST(Texture, BilinearWeighsByAlpha) {
  // red opaque, green transparent / blue transparent, white half.
  Picture p = Picture::filled(2, 2, 0);
  struct Case {
    std::uint32_t texels[4];
    float fx, fy;
    std::uint32_t want;
  };
  const Case cases[] = {
      {{0x00FFFFFF, 0x0000FF00, 0x00FF0000, 0x000000FF}, 0.5f, 0.5f, 0},           // no alpha: transparent black
      {{0xFF0000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF}, 0.5f, 0.5f, 0x400000FF},  // 63.75 rounds to 64
      {{0xFF0000FF, 0xFFFF0000, 0xFF0000FF, 0xFFFF0000}, 0.25f, 0.0f, 0xFF4000BF}, // 191.25 red, 63.75 blue
      {{0xFF0000FF, 0x80FF0000, 0, 0}, 1.0f, 0.0f, 0x80FF0000},
  };
  for (const Case& c : cases) {
    p.set(0, 0, c.texels[0]);
    p.set(1, 0, c.texels[1]);
    p.set(0, 1, c.texels[2]);
    p.set(1, 1, c.texels[3]);
    const Texture t = make(p);
    EXPECT_EQ(t.bilinear({0, 1, c.fx}, {0, 1, c.fy}), c.want) << std::hex << c.want;
  }
}

TEST(Texture, AreaSampleIsAlphaWeightedMean) {
  Picture p = Picture::filled(2, 1, 0);
  p.set(0, 0, 0xFF0000FF);  // opaque red
  p.set(1, 0, 0x00FF0000);  // transparent blue
  const Texture t = make(p);
  const AxisTap left{0, 0, 0.0f}, right{1, 1, 0.0f}, row{0, 0, 0.0f};
  // Two red samples and two transparent ones: red, at half alpha.
  EXPECT_EQ(t.sample_area_taps({left, right}, {row, row}), 0x800000FFu);
  EXPECT_EQ(t.sample_area_taps({right, right}, {row, row}), 0u);
  EXPECT_EQ(t.sample_area_taps({left, left}, {row, row}), 0xFF0000FFu);
}

TEST(Texture, TrimmedBandReadsTheSameAgain) {
  rw_ui::testing::set_clock_ms(10'000);
  const Picture p = ramp(1000, 300);
  const Texture t = make(p).packed();
  const rw_ui::Band& band = t.banded()->bands[1];
  const std::uint32_t before = t.texel(10, 299);
  EXPECT_TRUE(band.held());

  rw_ui::testing::set_clock_ms(15'000);
  rw_ui::trim_bands();
  EXPECT_FALSE(band.held());
  // This thread still reads through its last band; another thread unpacks anew.
  EXPECT_EQ(t.texel(10, 299), before);
  std::uint32_t elsewhere = 0;
  std::thread([&] { elsewhere = t.texel(10, 299); }).join();
  EXPECT_EQ(elsewhere, before);
  EXPECT_TRUE(band.held());
  expect_same_texels(t, p);
}

TEST(Texture, TrimsAtMostOnceASecond) {
  const Texture t = make(ramp(1000, 300)).packed();
  const rw_ui::Band& band = t.banded()->bands[0];
  const std::size_t len = 1000 * 262 * 4;
  rw_ui::testing::set_clock_ms(20'000);
  (void)band.data(len);

  rw_ui::testing::set_clock_ms(23'500);  // used 3.5 s ago: kept
  rw_ui::trim_bands();
  EXPECT_TRUE(band.held());
  rw_ui::testing::set_clock_ms(24'200);  // 4.2 s, but only 0.7 s after the last trim
  rw_ui::trim_bands();
  EXPECT_TRUE(band.held());
  rw_ui::testing::set_clock_ms(24'600);
  rw_ui::trim_bands();
  EXPECT_FALSE(band.held());
}

TEST(Texture, NoTrimInTheFirstFourSeconds) {
  // A fresh process: the clock is below 4,000 ms, so every band is younger
  // than the release age.
  rw_ui::testing::set_clock_ms(0);
  const Texture t = make(ramp(1000, 300)).packed();
  (void)t.texel(0, 0);
  rw_ui::testing::set_clock_ms(2'500);
  rw_ui::trim_bands();
  EXPECT_TRUE(t.banded()->bands[0].held());
  rw_ui::testing::set_clock_ms(3'999);
  rw_ui::trim_bands();
  EXPECT_TRUE(t.banded()->bands[0].held());
}

TEST(Texture, ConcurrentReadsWhileTrimming) {
  const Picture p = ramp(512, 600);  // 512 rows a band: 2 bands
  const Texture t = make(p).packed();
  ASSERT_NE(t.banded(), nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i) {
    readers.emplace_back([&, i] {
      for (int round = 0; round < 6; ++round) {
        for (std::uint32_t y = 0; y < p.height; y += 7)
          for (std::uint32_t x = (i * 13) % 31; x < p.width; x += 31)
            if (t.texel(x, y) != p.at(x, y)) ++wrong;
      }
    });
  }
  std::thread trimmer([&] {
    for (std::uint64_t now = 100'000; !stop; now += 5'000) {
      rw_ui::testing::set_clock_ms(now);
      rw_ui::trim_bands();
      std::this_thread::yield();
    }
  });
  for (auto& r : readers) r.join();
  stop = true;
  trimmer.join();
  EXPECT_EQ(wrong, 0);
}
