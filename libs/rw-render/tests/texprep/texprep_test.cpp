#include "rw/render/texprep/texprep.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using namespace rw_render::texprep;

namespace {

using Texel = std::array<std::uint8_t, 4>;

std::vector<std::uint8_t> picture(const std::vector<Texel>& texels) {
  std::vector<std::uint8_t> out;
  for (const Texel& t : texels) out.insert(out.end(), t.begin(), t.end());
  return out;
}

Texel texel_of(const std::vector<std::uint8_t>& rgba, std::size_t i) {
  return {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
}

}  // namespace

TEST(TexturePreparation, BleedLeavesPicturesAllOnOneSideOfTheThresholdAlone) {
  const auto all_solid = picture({{1, 2, 3, 200}, {4, 5, 6, 255}, {7, 8, 9, 128}, {0, 0, 0, 100}});
  const auto all_hidden = picture({{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {9, 9, 9, 0}});
  for (bool soft : {false, true}) {
    auto a = all_solid;
    bleed_below(a, 2, 2, 100, soft);
    EXPECT_EQ(a, all_solid);
    auto b = all_hidden;
    bleed_below(b, 2, 2, 1, soft);
    EXPECT_EQ(b, all_hidden);
  }
  // A byte count that does not match the size is left alone.
  auto wrong = picture({{1, 2, 3, 255}, {4, 5, 6, 0}});
  const auto before = wrong;
  bleed_below(wrong, 2, 2, 1, false);
  EXPECT_EQ(wrong, before);
}

TEST(TexturePreparation, OneVisibleTexelColoursItsNeighboursInTheFirstPass) {
  std::vector<Texel> t(9, Texel{9, 9, 9, 0});
  t[4] = {100, 150, 200, 77};
  auto rgba = picture(t);
  bleed_below(rgba, 3, 3, 1, false);
  for (std::size_t i = 0; i < 9; ++i) {
    const Texel got = texel_of(rgba, i);
    EXPECT_EQ(got[0], 100);
    EXPECT_EQ(got[1], 150);
    EXPECT_EQ(got[2], 200);
    EXPECT_EQ(got[3], i == 4 ? 77 : 0) << "alpha never changes";
  }
}

TEST(TexturePreparation, NeighbourPassAveragesOnlyTexelsSolidBeforeThePass) {
  // Row of 4: solid red, hidden, hidden, solid blue. Texels 1 and 2 are each
  // coloured from their solid neighbour only, not from each other.
  auto rgba = picture({{200, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 100, 255}});
  bleed_below(rgba, 4, 1, 1, false);
  EXPECT_EQ(texel_of(rgba, 1), (Texel{200, 0, 0, 0}));
  EXPECT_EQ(texel_of(rgba, 2), (Texel{0, 0, 100, 0}));
  // Two solid neighbours: integer mean, rounded down.
  auto mean = picture({{10, 0, 0, 255}, {0, 0, 0, 0}, {15, 3, 0, 255}});
  bleed_below(mean, 3, 1, 1, false);
  EXPECT_EQ(texel_of(mean, 1), (Texel{12, 1, 0, 0}));
}

TEST(TexturePreparation, DeepHiddenRegionsAreFilledByTheFloodInQueueOrder) {
  // Red at the left end, blue at the right end, 12 hidden texels between:
  // four passes reach 4 texels from each side, the flood fills the middle from
  // the nearest coloured texel in breadth-first order.
  std::vector<Texel> t(14, Texel{0, 0, 0, 0});
  t[0] = {255, 0, 0, 255};
  t[13] = {0, 0, 255, 255};
  auto rgba = picture(t);
  bleed_below(rgba, 14, 1, 1, false);
  for (std::size_t i = 0; i < 14; ++i) {
    const Texel want = i <= 6 ? Texel{255, 0, 0, 0} : Texel{0, 0, 255, 0};
    EXPECT_EQ(texel_of(rgba, i), (Texel{want[0], want[1], want[2], t[i][3]})) << i;
  }
  // A tall picture: the flood also runs along columns.
  std::vector<Texel> col(3 * 20, Texel{0, 0, 0, 0});
  col[1] = {7, 8, 9, 255};
  auto tall = picture(col);
  bleed_below(tall, 3, 20, 1, false);
  for (std::size_t i = 0; i < col.size(); ++i) EXPECT_EQ(texel_of(tall, i), (Texel{7, 8, 9, col[i][3]})) << i;
}

TEST(TexturePreparation, SoftEdgeNeverTouchesPartlyTransparentInteriorTexels) {
  // Row: transparent, then partial texels; texel 3 lies 3 texels from the only
  // alpha-0 texel.
  const auto make = [] {
    return picture({{0, 0, 0, 0}, {10, 10, 10, 255}, {10, 10, 10, 255}, {250, 250, 250, 100}, {10, 10, 10, 255}});
  };
  auto soft = make();
  bleed_below(soft, 5, 1, 255, true);
  EXPECT_EQ(texel_of(soft, 3), (Texel{250, 250, 250, 100}));
  auto hard = make();
  bleed_below(hard, 5, 1, 255, false);
  EXPECT_EQ(texel_of(hard, 3), (Texel{10, 10, 10, 100})) << "without the soft edge the texel is recoloured";
}

TEST(TexturePreparation, SoftEdgeKeepsOwnColourUnlessClearlyBrighter) {
  struct Case {
    Texel centre;
    Texel want;
  };
  const Case cases[] = {
      {{200, 200, 200, 100}, {150, 150, 150, 100}},  // 600 > 450 + 24
      {{150, 150, 170, 100}, {150, 150, 170, 100}},  // 470 <= 474
      {{158, 158, 158, 100}, {158, 158, 158, 100}},  // 474 <= 474
      {{159, 158, 158, 100}, {150, 150, 150, 100}},  // 475 > 474
  };
  for (const Case& c : cases) {
    // 3 x 3: a transparent corner, opaque grey around a partial centre.
    std::vector<Texel> t(9, Texel{150, 150, 150, 255});
    t[0] = {0, 0, 0, 0};
    t[4] = c.centre;
    auto rgba = picture(t);
    bleed_below(rgba, 3, 3, 255, true);
    EXPECT_EQ(texel_of(rgba, 4), c.want);
  }
}

TEST(TexturePreparation, MipChainsWeightByAlphaOrBoxFilter) {
  const auto block = picture({{255, 0, 0, 255}, {255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0}});
  const MipChain weighted = mip_chain(block, 2, 2);
  ASSERT_EQ(weighted.size(), 1u);
  EXPECT_EQ(weighted[0], (MipLevel{1, 1, {255, 0, 0, 63}}));
  const MipChain plain = mip_chain_plain(block, 2, 2);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0], (MipLevel{1, 1, {255, 191, 191, 64}}));

  const auto hidden = picture({{1, 1, 1, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}, {2, 2, 2, 0}});
  EXPECT_EQ(mip_chain(hidden, 2, 2)[0].rgba, (std::vector<std::uint8_t>{1, 1, 1, 0}));
  EXPECT_EQ(mip_chain_plain(hidden, 2, 2)[0].rgba, (std::vector<std::uint8_t>{2, 2, 2, 0}));
}

TEST(TexturePreparation, MipChainLevelSizes) {
  struct Case {
    std::uint32_t w, h;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> levels;
  };
  const Case cases[] = {
      {1, 8, {}},
      {8, 1, {}},
      {3, 3, {}},
      {5, 4, {}},
      {6, 4, {{3, 2}}},
      {12, 12, {{6, 6}, {3, 3}}},
      {256, 64, {{128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> rgba(std::size_t{c.w} * c.h * 4, 90);
    for (const MipChain& chain : {mip_chain(rgba, c.w, c.h), mip_chain_plain(rgba, c.w, c.h)}) {
      ASSERT_EQ(chain.size(), c.levels.size()) << c.w << "x" << c.h;
      for (std::size_t i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(chain[i].width, c.levels[i].first);
        EXPECT_EQ(chain[i].height, c.levels[i].second);
        EXPECT_EQ(chain[i].rgba.size(), std::size_t{chain[i].width} * chain[i].height * 4);
      }
    }
  }
}

TEST(TexturePreparation, MipBuildersReadBytesPastTheEndAsZero) {
  // Only the top row of a 2 x 2 picture is given.
  const auto top = picture({{200, 100, 40, 255}, {200, 100, 40, 255}});
  EXPECT_EQ(mip_chain_plain(top, 2, 2)[0].rgba, (std::vector<std::uint8_t>{100, 50, 20, 128}));
  EXPECT_EQ(mip_chain(top, 2, 2)[0].rgba, (std::vector<std::uint8_t>{200, 100, 40, 127}));
  EXPECT_EQ(mip_chain({}, 4, 4).size(), 2u);
}

TEST(TexturePreparation, CutOutGateNeedsSixtyPercentOpaqueVisibleTexels) {
  const Texel opaque{9, 9, 9, 255};
  const Texel partial{9, 9, 9, 100};
  const Texel clear{9, 9, 9, 0};
  EXPECT_TRUE(passes_cut_out_gate(picture({opaque, opaque, opaque, partial, partial, clear}), 6, 1));
  EXPECT_FALSE(passes_cut_out_gate(picture({opaque, opaque, partial, partial, clear}), 5, 1));
  EXPECT_FALSE(passes_cut_out_gate(picture({opaque, opaque}), 2, 1)) << "nothing transparent";
  EXPECT_FALSE(passes_cut_out_gate(picture({clear, clear}), 2, 1)) << "nothing visible";
  EXPECT_FALSE(passes_cut_out_gate(picture({opaque, clear}), 3, 1)) << "wrong size";

  // The gated bleeds do nothing below the gate and bleed at 255 above it.
  auto failing = picture({opaque, opaque, partial, partial, clear});
  const auto before = failing;
  decontaminate_cut_out_edge(failing, 5, 1);
  bleed_soft_edge_colour(failing, 5, 1);
  EXPECT_EQ(failing, before);
  auto passing = picture({{50, 60, 70, 255}, {50, 60, 70, 255}, {50, 60, 70, 255}, {1, 2, 3, 200}, {0, 0, 0, 0}});
  decontaminate_cut_out_edge(passing, 5, 1);
  EXPECT_EQ(texel_of(passing, 3), (Texel{50, 60, 70, 200}));
  EXPECT_EQ(texel_of(passing, 4), (Texel{50, 60, 70, 0}));
}

TEST(TexturePreparation, CutOutAlphaAndColourCleanUp) {
  auto rgba = std::vector<std::uint8_t>{10, 20, 30, 127, 10, 20, 30, 128, 10, 20, 30, 0, 5, 5};
  binarize_cut_out_alpha(rgba);
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{10, 20, 30, 0, 10, 20, 30, 255, 10, 20, 30, 0, 5, 5}));
  blacken_cut_out_colour(rgba);
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{0, 0, 0, 0, 10, 20, 30, 255, 0, 0, 0, 0, 5, 5}));

  auto cut = picture({{40, 50, 60, 255}, {0, 0, 0, 0}});
  bleed_cut_out_colour(cut, 2, 1);
  EXPECT_EQ(texel_of(cut, 1), (Texel{40, 50, 60, 0}));
}

TEST(TexturePreparation, TerrainLevelStems) {
  EXPECT_TRUE(is_terrain_level("landscape_grass_l2"));
  EXPECT_FALSE(is_terrain_level("grass"));
}
