// Each test runs in its own process: the switches are read once, so every
// test sets its variables before the first read.
#include <gtest/gtest.h>

#include <cstdlib>

#include "rw/render/host/switches.hpp"

namespace {

using namespace rw_render;

TEST(RenderSwitches, Defaults) {
  for (const char* v : {"EMBERLANE_EARLY_SUBMIT_MB", "EMBERLANE_SHADOW_SIDE", "EMBERLANE_NO_VEIL", "EMBERLANE_CULL",
                        "EMBERLANE_GROUND_TAPS", "EMBERLANE_TREE_SHADOW", "EMBERLANE_MIRROR_LOG", "EMBERLANE_SYNC_SWEEP"})
    ::unsetenv(v);
  EXPECT_EQ(gpu::early_submit_bytes(), 4u * 1048576u);
  EXPECT_EQ(gpu::shadow_map_size(), 4096u);
  EXPECT_FALSE(gpu::no_veil());
  EXPECT_FALSE(gpu::culling_off());
  EXPECT_EQ(gpu::ground_taps(), 16u);
  EXPECT_TRUE(gpu::tree_shadow_enabled());
  EXPECT_FALSE(gpu::mirror_log());
  EXPECT_FALSE(gpu::sync_sweep());
  EXPECT_GE(gpu::build_threads(), 1u);
}

TEST(RenderSwitches, ShadowSideRule) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 256},      {100, 256},     {256, 256}, {257, 512},
                                                           {300, 512},    {1024, 1024},   {3000, 4096},
                                                           {5000, 8192},  {100000, 8192}};
  for (auto [v, side] : cases) EXPECT_EQ(gpu::shadow_side_of(v), side) << v;
}

TEST(RenderSwitches, ShadowSideTrimmedAndSigned) {
  ::setenv("EMBERLANE_SHADOW_SIDE", " 1024 ", 1);
  EXPECT_EQ(gpu::shadow_map_size(), 1024u);
  ::setenv("EMBERLANE_SHADOW_SIDE", "300", 1);
  EXPECT_EQ(gpu::shadow_map_size(), 1024u);  // read once
}

TEST(RenderSwitches, ShadowSideWithALetterIsTheDefault) {
  ::setenv("EMBERLANE_SHADOW_SIDE", "4x", 1);
  EXPECT_EQ(gpu::shadow_map_size(), 4096u);
}

TEST(RenderSwitches, ShadowSidePlus) {
  ::setenv("EMBERLANE_SHADOW_SIDE", "+100", 1);
  EXPECT_EQ(gpu::shadow_map_size(), 256u);
}

TEST(RenderSwitches, EarlySubmitZeroIsOff) {
  ::setenv("EMBERLANE_EARLY_SUBMIT_MB", "0", 1);
  EXPECT_FALSE(gpu::early_submit_bytes().has_value());
}

TEST(RenderSwitches, EarlySubmitPlusTwo) {
  ::setenv("EMBERLANE_EARLY_SUBMIT_MB", "+2", 1);
  EXPECT_EQ(gpu::early_submit_bytes(), 2u * 1048576u);
}

TEST(RenderSwitches, EarlySubmitNegativeIsTheDefault) {
  ::setenv("EMBERLANE_EARLY_SUBMIT_MB", "-2", 1);
  EXPECT_EQ(gpu::early_submit_bytes(), 4u * 1048576u);
}

TEST(RenderSwitches, EarlySubmitWordIsTheDefault) {
  ::setenv("EMBERLANE_EARLY_SUBMIT_MB", "two", 1);
  EXPECT_EQ(gpu::early_submit_bytes(), 4u * 1048576u);
}

TEST(RenderSwitches, OnlyTheExactTextsCount) {
  ::setenv("EMBERLANE_TREE_SHADOW", "false", 1);
  ::setenv("EMBERLANE_MIRROR_LOG", "true", 1);
  ::setenv("EMBERLANE_NO_VEIL", "", 1);
  ::setenv("EMBERLANE_CULL", "OFF", 1);
  ::setenv("EMBERLANE_DECAL_ORDER", "distance", 1);
  ::setenv("EMBERLANE_MIRROR_SCISSOR", "0", 1);
  ::setenv("EMBERLANE_GPU_PROFILE", "1 ", 1);
  ::setenv("EMBERLANE_LAYER_SPANS", "no", 1);
  EXPECT_TRUE(gpu::tree_shadow_enabled());
  EXPECT_FALSE(gpu::mirror_log());
  EXPECT_TRUE(gpu::no_veil());
  EXPECT_FALSE(gpu::culling_off());
  EXPECT_TRUE(gpu::decal_order_by_distance());
  EXPECT_FALSE(gpu::mirror_scissor_on());
  EXPECT_FALSE(gpu::gpu_profile_requested());
  EXPECT_TRUE(gpu::layer_spans());
}

TEST(RenderSwitches, GroundTapsClamp) {
  ::setenv("EMBERLANE_GROUND_TAPS", " 0 ", 1);
  EXPECT_EQ(gpu::ground_taps(), 1u);
}

TEST(RenderSwitches, GroundTapsCap) {
  ::setenv("EMBERLANE_GROUND_TAPS", "40", 1);
  EXPECT_EQ(gpu::ground_taps(), 16u);
}

TEST(RenderSwitches, PipelineThreadsZeroIsOneAndNoCap) {
  ::setenv("EMBERLANE_PIPELINE_THREADS", "0", 1);
  EXPECT_EQ(gpu::build_threads(), 1u);
}

TEST(RenderSwitches, PipelineThreadsAboveFour) {
  ::setenv("EMBERLANE_PIPELINE_THREADS", "+12", 1);
  EXPECT_EQ(gpu::build_threads(), 12u);
}

TEST(RenderSwitches, ProbePeriodIsReadEachTime) {
  for (const char* bad : {"0", "abc", "-5", "", "1 0"}) {
    ::setenv("EMBERLANE_GPU_PROBE", bad, 1);
    EXPECT_FALSE(gpu::gpu_probe_period().has_value()) << bad;
  }
  ::setenv("EMBERLANE_GPU_PROBE", " +10 ", 1);
  EXPECT_EQ(gpu::gpu_probe_period(), 10u);
}

TEST(RenderSwitches, MirrorHalf) {
  EXPECT_FALSE(gpu::mirror_half());
  gpu::set_mirror_half(true);
  EXPECT_TRUE(gpu::mirror_half());
}

}  // namespace
