#include "rw/render/scene/cutout.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "support.hpp"

using namespace rw_render::cutout;

namespace {

// A w × h picture whose alphas are all `alpha`.
std::vector<std::uint8_t> flat(std::uint32_t w, std::uint32_t h, std::uint8_t alpha) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = alpha;
  return rgba;
}

void set_alpha(std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t x, std::uint32_t y, std::uint8_t a) {
  rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] = a;
}

}  // namespace

TEST(CutoutWidths, KeyIgnoresFolderExtensionAndCase) {
  EXPECT_EQ(widths::key("Textures\\Tree.DDS"), "tree");
  EXPECT_EQ(widths::key("a/b.c/Leaf.Big.ktx2"), "leaf.big");
  EXPECT_EQ(widths::key("NoDot"), "nodot");
  note_shipped_width("Textures\\Tree.DDS", 256);
  EXPECT_TRUE(shipped_width_known("tree.ktx2"));
  EXPECT_TRUE(shipped_width_known("tree"));
  EXPECT_FALSE(shipped_width_known("trees"));
}

TEST(CutoutWidths, OutlineLevelOnlyForPowerOfTwoMultiples) {
  struct Case {
    std::uint32_t shipped, width, level;
  };
  for (const Case c : {Case{256, 1024, 2}, Case{512, 1024, 1}, Case{384, 1024, 0}, Case{1024, 1024, 0},
                       Case{2048, 1024, 0}, Case{341, 1024, 0}, Case{256, 1536, 0}, Case{1, 1u << 31, 31}}) {
    note_shipped_width("tex.dds", c.shipped);
    EXPECT_EQ(outline_level("tex", c.width), c.level) << c.shipped << " " << c.width;
  }
  EXPECT_EQ(outline_level("unknown", 1024), 0u);
}

TEST(CutoutWidths, ZeroWidthIsIgnored) {
  note_shipped_width("zero.dds", 0);
  EXPECT_FALSE(shipped_width_known("zero"));
  note_shipped_width("kept.dds", 128);
  note_shipped_width("kept.dds", 0);
  EXPECT_EQ(outline_level("kept", 512), 2u);
}

TEST(CutoutSmooth, SettingsStartNeutralAndAreSet) {
  EXPECT_EQ(OVERRIDE.load(), 0);
  EXPECT_TRUE(SHEETS.load());
  set_smooth(false);
  EXPECT_EQ(OVERRIDE.load(), 1);
  set_smooth(true);
  EXPECT_EQ(OVERRIDE.load(), 2);
  set_smooth(std::nullopt);
  EXPECT_EQ(OVERRIDE.load(), 0);
  set_smooth_sheets(false);
  EXPECT_FALSE(SHEETS.load());
}

TEST(CutoutSmooth, OnlyExactZeroDisallows) {
  // Each case runs in its own process, so the first read sees the variable.
  ::setenv("EMBERLANE_CUTOUT_EDGE", "0 ", 1);
  EXPECT_TRUE(smooth());
}

TEST(CutoutSmooth, ZeroDisallowsAndIsReadOnce) {
  ::setenv("EMBERLANE_CUTOUT_EDGE", "0", 1);
  EXPECT_FALSE(smooth());
  ::unsetenv("EMBERLANE_CUTOUT_EDGE");
  EXPECT_FALSE(smooth());
}

TEST(CutoutMask, NeedsBothClearAndSolidTexels) {
  EXPECT_TRUE(is_cut_out_mask(support::texels_with_alphas({0, 128, 255})));
  EXPECT_FALSE(is_cut_out_mask(support::texels_with_alphas({0, 128})));
  EXPECT_FALSE(is_cut_out_mask(support::texels_with_alphas({255, 255})));
  EXPECT_FALSE(is_cut_out_mask({}));
}

TEST(CutoutMask, SpillCountsHiddenShippedTexelsCoveredInTheCopy) {
  // Shipped 2×2: left column solid, right column clear.
  auto shipped = flat(2, 2, 255);
  set_alpha(shipped, 2, 1, 0, 0);
  set_alpha(shipped, 2, 1, 1, 0);
  // HD copy 4× wide and 2× high: one faint texel (alpha 4) in the top-right
  // footprint does not count, one alpha-5 texel in the bottom-right does.
  auto hd = flat(8, 4, 0);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) set_alpha(hd, 8, x, y, 255);
  set_alpha(hd, 8, 7, 0, 4);
  EXPECT_EQ(cut_out_mask_spill_count(hd, 8, 4, shipped, 2, 2), 0u);
  EXPECT_FALSE(cut_out_mask_spills(hd, 8, 4, shipped, 2, 2));
  set_alpha(hd, 8, 4, 3, 5);
  EXPECT_EQ(cut_out_mask_spill_count(hd, 8, 4, shipped, 2, 2), 1u);
  EXPECT_TRUE(cut_out_mask_spills(hd, 8, 4, shipped, 2, 2));
  // Both texels of one footprint count it once.
  set_alpha(hd, 8, 5, 3, 200);
  EXPECT_EQ(cut_out_mask_spill_count(hd, 8, 4, shipped, 2, 2), 1u);
}

TEST(CutoutMask, SpillCountIsZeroWhenSizesOrMaskDoNotFit) {
  auto shipped = flat(2, 2, 255);
  set_alpha(shipped, 2, 1, 1, 0);
  const auto covered6x5 = flat(6, 5, 255);  // 3 times as wide, 2.5 times as high
  EXPECT_EQ(cut_out_mask_spill_count(covered6x5, 6, 5, shipped, 2, 2), 0u);
  const auto covered4x4 = flat(4, 4, 255);
  EXPECT_EQ(cut_out_mask_spill_count(covered4x4, 4, 4, shipped, 2, 2), 1u);
  // Byte counts that do not match the sizes.
  EXPECT_EQ(cut_out_mask_spill_count(covered4x4, 4, 3, shipped, 2, 2), 0u);
  EXPECT_EQ(cut_out_mask_spill_count(covered4x4, 4, 4, shipped, 2, 1), 0u);
  // A shipped texture without alpha-255 texels is no mask.
  auto soft = flat(2, 2, 200);
  set_alpha(soft, 2, 1, 1, 0);
  EXPECT_EQ(cut_out_mask_spill_count(covered4x4, 4, 4, soft, 2, 2), 0u);
  // Zero shipped sizes.
  EXPECT_EQ(cut_out_mask_spill_count({}, 0, 0, {}, 0, 0), 0u);
}
