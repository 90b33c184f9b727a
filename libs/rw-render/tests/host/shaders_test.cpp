// Shader text assembly. The ground tap count is read once per process, so
// every test sets EMBERLANE_GROUND_TAPS before it composes a text (each test
// runs in its own process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

#include "rw/render/host/shaders.hpp"
#include "rw/render/host/switches.hpp"

namespace {

using namespace rw_render;

int count_of(const std::string& text, std::string_view what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(RenderShaders, WgslLiterals) {
  const std::pair<float, const char*> cases[] = {{1.0f, "1.0"},
                                                 {0.5f, "0.5"},
                                                 {0.96f, "0.96"},
                                                 {1.33f, "1.33"},
                                                 {0.0f, "0.0"},
                                                 {std::numeric_limits<float>::quiet_NaN(), "0.0"},
                                                 {std::numeric_limits<float>::infinity(), "0.0"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(shaders::wgsl_f32(v), text) << v;
}

TEST(RenderShaders, GroundShadowBlockOfThreeTaps) {
  EXPECT_EQ(shaders::ground_shadow_wgsl(3),
            "const taps: u32 = 3u;\n"
            "const GROUND_SHADOW_TAPS = array<vec2<f32>, 3>(\n"
            "        vec2<f32>(-0.709, -0.889),\n"
            "        vec2<f32>(-2.403, 0.461),\n"
            "        vec2<f32>(0.792, -2.091),\n"
            ");");
  EXPECT_EQ(count_of(shaders::ground_shadow_wgsl(0), "vec2<f32>("), 1);
  EXPECT_EQ(count_of(shaders::ground_shadow_wgsl(40), "vec2<f32>("), 16);
  EXPECT_NE(shaders::ground_shadow_wgsl(16).find("vec2<f32>(0.55, 2.424),\n);"), std::string::npos);
}

struct TapCase {
  const char* text;
  std::uint32_t taps;
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << '"' << c.text << "\" -> " << c.taps; }
class RenderShaderTaps : public ::testing::TestWithParam<TapCase> {};

TEST_P(RenderShaderTaps, ReadFromTheEnvironment) {
  ::setenv("EMBERLANE_GROUND_TAPS", GetParam().text, 1);
  EXPECT_EQ(gpu::ground_taps(), GetParam().taps);
  const std::string common = shaders::common_source_with(0.96f, 1.33f);
  EXPECT_NE(common.find("const taps: u32 = " + std::to_string(GetParam().taps) + "u;"), std::string::npos);
  EXPECT_EQ(common.find("/*@GROUND_SHADOW@*/"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Counts, RenderShaderTaps,
                         ::testing::Values(TapCase{"0", 1}, TapCase{"16", 16}, TapCase{"99", 16}, TapCase{"+4", 4},
                                           TapCase{" 4 ", 4}, TapCase{"-4", 16}, TapCase{"four", 16}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(RenderShaders, CommonTakesToneAndGain) {
  ::setenv("EMBERLANE_GROUND_TAPS", "16", 1);
  const std::string common = shaders::common_source_with(1.0f, 0.5f);
  EXPECT_NE(common.find("const TONE_SATURATION: f32 = 1.0;"), std::string::npos);
  EXPECT_NE(common.find("const SHADOW_GAIN: f32 = 0.5;"), std::string::npos);
  EXPECT_EQ(common.find("const TONE_SATURATION: f32 = 0.96;"), std::string::npos);
  // The defaults give the piece's own lines back.
  const std::string plain = shaders::common_source_with(0.96f, 1.33f);
  EXPECT_NE(plain.find("const TONE_SATURATION: f32 = 0.96;"), std::string::npos);
  EXPECT_NE(plain.find("const SHADOW_GAIN: f32 = 1.33;"), std::string::npos);
}

TEST(RenderShaders, PiecesHoldTheirMarkersOnce) {
  const std::string common(shaders::common_piece());
  EXPECT_EQ(count_of(common, "/*@GROUND_SHADOW@*/"), 1);
  EXPECT_EQ(count_of(common, "const TONE_SATURATION: f32 = 0.96;"), 1);
  EXPECT_EQ(count_of(common, "const SHADOW_GAIN: f32 = 1.33;"), 1);
}

TEST(RenderShaders, ObjectTextOrder) {
  ::setenv("EMBERLANE_GROUND_TAPS", "16", 1);
  const std::string text = shaders::object_source_with(0.96f, 1.33f);
  const std::string common = shaders::common_source_with(0.96f, 1.33f);
  ASSERT_EQ(text.rfind(common, 0), 0u);
  const auto face = text.find(shaders::face_piece(), common.size());
  const auto outline = text.find("const OUTLINE_LEVEL: f32 = 0.47;", common.size());
  const auto object = text.rfind(shaders::object_piece());
  EXPECT_EQ(face, common.size());
  EXPECT_GT(outline, face);
  EXPECT_GT(object, outline);
  EXPECT_EQ(object + shaders::object_piece().size(), text.size());
  const std::string outline_block = shaders::outline_constants_wgsl();
  for (const char* line : {"const OUTLINE_STALK: f32 = 0.6;", "const OUTLINE_GAP: f32 = 0.3;",
                           "const MAGNIFIED_LOW: f32 = 0.8;", "const MAGNIFIED_HIGH: f32 = 1.3;",
                           "const OUTLINE_INSIDE: f32 = 0.75;", "const OUTLINE_SLOPE: f32 = 0.145;"})
    EXPECT_NE(outline_block.find(line), std::string::npos) << line;
}

TEST(RenderShaders, TerrainSwitchesReadPerText) {
  ::setenv("EMBERLANE_GROUND_TAPS", "16", 1);
  ::unsetenv("EMBERLANE_TERRAIN_NOBIAS");
  ::setenv("EMBERLANE_TERRAIN_NO_STRIP", "1", 1);
  ::setenv("EMBERLANE_TERRAIN_NO_FAN", "", 1);
  const std::pair<const char*, bool> mip0[] = {{"0", false}, {"", false}, {"yes", true}, {"1", true}};
  for (const auto& [value, on] : mip0) {
    ::setenv("EMBERLANE_TERRAIN_MIP0", value, 1);
    const std::string text = shaders::terrain_source();
    const std::string head = std::string("const TERRAIN_NO_BIAS = false;\nconst TERRAIN_MIP0 = ") +
                             (on ? "true" : "false") +
                             ";\nconst TERRAIN_NO_STRIP = true;\nconst TERRAIN_NO_FAN = false;\n";
    EXPECT_EQ(text.rfind(head, 0), 0u) << value;
    EXPECT_EQ(text.rfind(shaders::terrain_piece()) + shaders::terrain_piece().size(), text.size());
  }
}

TEST(RenderShaders, SkyIsCommonThenSky) {
  ::setenv("EMBERLANE_GROUND_TAPS", "16", 1);
  const std::string text = shaders::sky_source();
  EXPECT_EQ(text.find("/*@GROUND_SHADOW@*/"), std::string::npos);
  EXPECT_EQ(text.rfind(shaders::sky_piece()) + shaders::sky_piece().size(), text.size());
}

TEST(RenderShaders, WindFieldSection) {
  const std::string wind = shaders::wind_field_wgsl();
  ASSERT_EQ(wind.rfind("const WIND_GUST_CELL: f32 = 14.0;", 0), 0u);
  EXPECT_EQ(wind.find("The light a spell's effect throws"), std::string::npos);
  const std::string common(shaders::common_piece());
  const auto at = common.find(wind);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(common.compare(at + wind.size(), 36, "// The light a spell's effect throws"), 0);
}

}  // namespace
