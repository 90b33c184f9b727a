#include "rw/render/environment/fluid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "rw/render/environment/field.hpp"
#include "rw/render/environment/wind.hpp"

namespace {

using namespace rw_render::fluid;

constexpr std::array<float, 2> kShippedDirection{-4.371139e-8f, 1.0f};

// The spectrum worked out again on the test side: every lattice point with
// its band, then the bands' picks from the same splitmix64 stream.
struct RefPoint {
  float kx, kz, energy;
  int band;
};

std::vector<RefPoint> ref_points(float size, float shortest, float longest, std::array<float, 2> dir, float speed) {
  const float two_pi = 6.2831855f;
  const float dk = two_pi / size;
  const float k0 = two_pi / longest;
  const float k1 = two_pi / shortest;
  const float big = speed * speed / 9.81f;
  const int n = static_cast<int>(std::ceil(k1 / dk));
  std::vector<RefPoint> out;
  for (int i = -n; i <= n; ++i) {
    for (int j = -n; j <= n; ++j) {
      const float kx = static_cast<float>(i) * dk;
      const float kz = static_cast<float>(j) * dk;
      const float k = std::hypot(kx, kz);
      if (k < k0 || k >= k1) continue;
      const float c = (dir[0] * kx + dir[1] * kz) / k;
      const float lean = (c < 0 ? 0.03f : 1.0f) * c * c * c * c;
      const float kl = k * big;
      const float ks = k * 0.002f * big;
      const float p = lean * std::exp(-1.0f / (kl * kl)) / (k * k * k * k) * std::exp(-(ks * ks));
      const int band = std::clamp(static_cast<int>(std::floor(16.0f * std::log(k / k0) / std::log(k1 / k0))), 0, 15);
      out.push_back({kx, kz, p * dk * dk, band});
    }
  }
  return out;
}

struct RefDraws {
  std::uint64_t s;
  float next() {
    s += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;  // the full mixer: its last step leaves the top 24 bits alone
    return static_cast<float>(z >> 40) / 16777216.0f;
  }
};

struct RefSpectrum {
  std::array<std::vector<Wave>, 2> tiles;
  double s = 0;
};

RefSpectrum reference(std::array<float, 2> dir, float speed, std::uint64_t seed) {
  RefSpectrum r;
  RefDraws draws{seed};
  const std::array<std::array<float, 3>, 2> tiles{{{173.0f, 5.5f, 160.0f}, {23.7f, 0.7f, 5.5f}}};
  for (int t = 0; t < 2; ++t) {
    const auto points = ref_points(tiles[t][0], tiles[t][1], tiles[t][2], dir, speed);
    for (int band = 0; band < 16; ++band) {
      std::vector<RefPoint> members;
      std::copy_if(points.begin(), points.end(), std::back_inserter(members),
                   [&](const RefPoint& p) { return p.band == band; });
      float e = 0;
      for (const auto& p : members) e += p.energy;
      if (!(e > 0)) continue;
      const std::size_t m = std::min<std::size_t>(members.size(), 4);
      std::vector<RefPoint> picked;
      for (std::size_t pick = 0; pick < m; ++pick) {
        float left = 0;
        for (const auto& p : members) left += p.energy;
        float k = draws.next() * left;
        std::size_t at = 0;
        for (std::size_t i = 0; i < members.size(); ++i) {
          at = i;
          k -= members[i].energy;
          if (k <= 0) break;
        }
        picked.push_back(members[at]);
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(at));
      }
      const float a = std::sqrt(2.0f * e / static_cast<float>(m));
      for (const auto& p : picked) {
        r.tiles[t].push_back({p.kx, p.kz, a, draws.next() * 6.2831855f});
        r.s += double{a} * a / 2;
      }
    }
  }
  const float scale = static_cast<float>(0.55 / (4 * std::sqrt(r.s)));
  for (auto& list : r.tiles) {
    for (auto& w : list) w.amplitude *= scale;
    while (list.size() < 64) list.push_back({1, 0, 0, 0});
  }
  return r;
}

TEST(OceanSpectrum, TheShippedWindGivesTwoTilesOfSixtyFourAtSignificantHeight) {
  const auto [coarse, fine] = ocean_spectrum(kShippedDirection, 6.0f, kSpectrumSeed);
  ASSERT_EQ(coarse.size(), 64u);
  ASSERT_EQ(fine.size(), 64u);
  double sum = 0;
  for (const auto* list : {&coarse, &fine}) {
    bool padding = false;
    for (const Wave& w : *list) {
      sum += double{w.amplitude} * w.amplitude / 2;
      if (w.amplitude == 0) padding = true;
      if (padding) EXPECT_EQ(w, (Wave{1, 0, 0, 0}));  // padding only at the end
    }
  }
  EXPECT_NEAR(4 * std::sqrt(sum), 0.55, 1e-6);

  // Golden first waves of the coarse tile, checked once against the
  // test-side recomputation below.
  const std::vector<Wave> golden{{-0x1.298672p-5f, 0x1.298672p-5f, 0x1.173712p-22f, 0x1.20fcfcp+2f},
                                 {0x1.298672p-5f, 0x1.298672p-5f, 0x1.173712p-22f, 0x1.d600eep+1f},
                                 {-0x1.298672p-5f, -0x1.298672p-5f, 0x1.173712p-22f, 0x1.338ca8p+1f}};
  EXPECT_EQ(std::vector<Wave>(coarse.begin(), coarse.begin() + 3), golden);

  const RefSpectrum ref = reference(kShippedDirection, 6.0f, kSpectrumSeed);
  EXPECT_EQ(coarse, ref.tiles[0]);
  EXPECT_EQ(fine, ref.tiles[1]);

}

TEST(OceanSpectrum, ABandWithFewerThanFourPointsGivesAllOfThem) {
  const std::vector<Wave> band{{1, 0, 1.0f, 0}, {2, 0, 0.0f, 0}, {3, 0, 5.0f, 0}};
  std::uint64_t state = 99;
  const auto waves = band_waves(band, state);
  ASSERT_EQ(waves.size(), 3u);
  std::vector<float> ks;
  RefDraws draws{99};
  for (int i = 0; i < 3; ++i) draws.next();  // the picks
  for (const Wave& w : waves) {
    ks.push_back(w.kx);
    EXPECT_EQ(w.amplitude, std::sqrt(2 * 6.0f / 3));
    EXPECT_EQ(w.phase, draws.next() * 6.2831855f);
  }
  std::sort(ks.begin(), ks.end());
  EXPECT_EQ(ks, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(state, draws.s);
  // Five entries give four picks; a band without energy gives none.
  const std::vector<Wave> five(5, Wave{1, 1, 1, 0});
  EXPECT_EQ(band_waves(five, state).size(), 4u);
  const std::vector<Wave> flat(3, Wave{1, 1, 0, 0});
  const std::uint64_t before = state;
  EXPECT_TRUE(band_waves(flat, state).empty());
  EXPECT_EQ(state, before);
}

TEST(OceanSpectrum, OtherWindsAndSeedsFollowTheSameStreamAndCalmGivesPaddingOnly) {
  for (const auto& [dir, speed, seed] : std::vector<std::tuple<std::array<float, 2>, float, std::uint64_t>>{
           {{1, 0}, 12.0f, 7}, {{0.6f, -0.8f}, 3.0f, 0}}) {
    const auto [coarse, fine] = ocean_spectrum(dir, speed, seed);
    const RefSpectrum ref = reference(dir, speed, seed);
    EXPECT_EQ(coarse, ref.tiles[0]);
    EXPECT_EQ(fine, ref.tiles[1]);
  }
  const auto [coarse, fine] = ocean_spectrum(kShippedDirection, 0.0f, kSpectrumSeed);
  EXPECT_EQ(coarse, std::vector<Wave>(64, Wave{1, 0, 0, 0}));
  EXPECT_EQ(fine, std::vector<Wave>(64, Wave{1, 0, 0, 0}));
}

TEST(WaterDrive, ShippedUnlessTheWindIsOverridden) {
  rw_render::wind::reset();
  const WaterDrive shipped = WaterDrive::shipped();
  EXPECT_EQ(shipped.direction, kShippedDirection);
  EXPECT_EQ(shipped.speed, 6.0f);
  for (float f : {shipped.chop, shipped.lake_share, shipped.lake_train, shipped.distortion, shipped.detail,
                  shipped.mini_ripples}) {
    EXPECT_EQ(f, 1.0f);
  }
  EXPECT_FALSE(shipped.turned);

  rw_render::wind::set_wind_override(3, 0, 9.5f, 0.2f);
  WaterDrive expected = shipped;
  expected.direction = {1, 0};
  expected.speed = 9.5f;
  EXPECT_EQ(WaterDrive::shipped(), expected);
  rw_render::wind::reset();
  EXPECT_EQ(WaterDrive::shipped(), shipped);
}

// A 200-point map whose ground stands 1.58 high: 1 unit of sea over it.
const rw_render::water::WaterField& wading_field() {
  static const auto field = [] {
    std::vector<std::uint16_t> words(200 * 200, 158);
    return rw_render::water::WaterField::make(200, words, {}, 2.58f);
  }();
  return field;
}

TEST(Disturbances, StandingBobsWalkingPushesAndLeavesWakeDrops) {
  const auto* field = &wading_field();
  Interaction it;
  const std::vector<FigurePoint> first{{0, 50, 0, 50}};
  const auto d0 = it.disturbances(first, field, 0, 0, 0.0f, 4);
  ASSERT_EQ(d0.size(), 1u);
  EXPECT_EQ(d0[0].radius, 0.45f);
  EXPECT_NEAR(d0[0].force, 0.0f, 1e-5f);
  EXPECT_EQ(d0[0].foam, 0.0f);

  // Walking at 2 units a second for ten seconds in frames of 0.1 s.
  int drops = 0;
  for (int frame = 1; frame <= 100; ++frame) {
    const float t = 0.1f * static_cast<float>(frame);
    const std::vector<FigurePoint> figures{{0, 50 + 0.2f * static_cast<float>(frame), 0, 50}};
    const auto d = it.disturbances(figures, field, 0, 0, t, 4);
    ASSERT_FALSE(d.empty());
    const auto& push = *std::find_if(d.begin(), d.end(), [](const Disturbance& x) { return x.radius == 0.45f; });
    EXPECT_NEAR(push.force, 0.8f * std::sin(2.3f * t) - 4.4f, 1e-3f) << frame;
    EXPECT_NEAR(push.foam, 0.8f, 1e-4f);
    for (const auto& x : d) {
      if (x.radius != 0.5f) continue;
      ++drops;
      EXPECT_FLOAT_EQ(x.force, -0.9f * 30);
      EXPECT_FLOAT_EQ(x.foam, 1.4f * 30);
    }
  }
  EXPECT_EQ(drops, 20);  // one every 0.49 s of walking

  // A newcomer far away counts as standing; so does a teleport.
  const std::vector<FigurePoint> jump{{0, 90, 0, 50}, {7, 80, 0, 80}};
  const auto d = it.disturbances(jump, field, 0, 0, 10.1f, 4);
  ASSERT_EQ(d.size(), 2u);
  for (const auto& x : d) EXPECT_EQ(x.foam, 0.0f);
  EXPECT_EQ(it.positions.size(), 2u);
}

TEST(Disturbances, FiguresOutsideTheWindowOrTheWaterDepthMakeNone) {
  std::vector<std::uint16_t> words(200 * 200, 158);
  for (std::size_t i = 0; i < 200 * 20; ++i) words[i] = 500;  // dry rows at the top
  const auto field = rw_render::water::WaterField::make(200, words, {}, 2.58f);
  Interaction it;
  const std::vector<FigurePoint> figures{
      {1, 50, 0, 10},    // on dry ground
      {2, 1.5f, 0, 50},  // within two units of the window's edge
      {3, 50, 0, 130.5f},  // past the window's far edge
      {4, 130, 0, 50},   // window from (4, 4): x up to 130 is inside
      {5, 50, 0, 50},
  };
  const auto d = it.disturbances(figures, &field, 16, 16, 0.0f, 1);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].x, 50.0f);  // nearest the centre (68, 68) first
  EXPECT_EQ(d[1].x, 130.0f);
  EXPECT_EQ(it.positions.size(), 5u);
  // Shallow water pushes in proportion to its depth below 0.6.
  std::vector<std::uint16_t> shallow(200 * 200, 228);  // 0.3 deep
  const auto thin = rw_render::water::WaterField::make(200, shallow, {}, 2.58f);
  Interaction it2;
  const std::vector<FigurePoint> one{{0, 50, 0, 50}};
  it2.disturbances(one, &thin, 0, 0, 0.0f, 1);
  const auto d2 = it2.disturbances(std::vector<FigurePoint>{{0, 50.2f, 0, 50}}, &thin, 0, 0, 0.1f, 1);
  EXPECT_NEAR(d2[0].foam, 0.4f, 1e-3f);
}

TEST(Disturbances, SplashesSpreadOverTheFramesTheyOverlapAndWorkWithoutAField) {
  Interaction it;
  EXPECT_TRUE(it.disturbances({}, nullptr, 0, 0, 0.95f, 4).empty());
  it.splash(60, 60, 1, 1.0f);
  const std::vector<FigurePoint> figures{{3, 10, 0, 10}};
  struct Frame {
    float time;
    float force;  // 0: no splash push
  };
  float impulse = 0;
  for (const Frame& f : std::vector<Frame>{{1.0f, 0}, {1.05f, -22}, {1.10f, -22}, {1.15f, -8.8f}, {1.2f, 0}}) {
    const auto d = it.disturbances(figures, nullptr, 0, 0, f.time, 4);
    if (f.force == 0) {
      EXPECT_TRUE(d.empty()) << f.time;
      continue;
    }
    ASSERT_EQ(d.size(), 1u) << f.time;
    EXPECT_NEAR(d[0].force, f.force, 1e-3f) << f.time;
    EXPECT_NEAR(d[0].foam, -f.force * 4 / 22, 1e-3f);
    EXPECT_FLOAT_EQ(d[0].radius, 1.1f);
    impulse += d[0].force * 0.05f;
  }
  EXPECT_NEAR(impulse, -22 * 0.12f, 1e-3f);
  EXPECT_TRUE(it.splashes.empty());
  EXPECT_EQ(it.positions.size(), 1u);
  EXPECT_TRUE(it.wakes.empty());

  // At most 64 pending; stale ones are dropped; an interval that is not a
  // number counts as none.
  for (int i = 0; i < 70; ++i) it.splash(60, 60, 1, 5.0f);
  EXPECT_EQ(it.splashes.size(), 64u);
  EXPECT_TRUE(it.disturbances({}, nullptr, 0, 0, NAN, 4).empty());
  it.disturbances({}, nullptr, 0, 0, 7.0f, 4);
  EXPECT_TRUE(it.splashes.empty());
}

TEST(Disturbances, TheNearestSixtyFourAreKept) {
  const auto* field = &wading_field();
  Interaction it;
  std::vector<FigurePoint> figures;
  for (std::uint64_t i = 0; i < 100; ++i) {
    figures.push_back({i * 0x100000001ull, 10 + static_cast<float>(i), 0, 64});
  }
  const auto d = it.disturbances(figures, field, 0, 0, 0.0f, 1);
  ASSERT_EQ(d.size(), 64u);
  for (std::size_t i = 1; i < d.size(); ++i) EXPECT_LE(std::fabs(d[i - 1].x - 64), std::fabs(d[i].x - 64));
  EXPECT_EQ(d[0].x, 64.0f);
  EXPECT_EQ(d[1].x, 63.0f);  // equal distances keep the list order
  EXPECT_EQ(d[2].x, 65.0f);
  // A large identifier bobs by its value as a float.
  const float id54 = static_cast<float>(54 * 0x100000001ull);
  EXPECT_NEAR(d[0].force, 0.8f * std::sin(0.7f * id54), 1e-5f);
}

}  // namespace
