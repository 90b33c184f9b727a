#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "rw/face/align.hpp"
#include "rw/face/dsp.hpp"
#include "rw/face/features.hpp"
#include "rw/face/head.hpp"
#include "rw/face/landmarks.hpp"
#include "rw/face/lipsync.hpp"
#include "rw/face/preview.hpp"
#include "rw/face/sheet.hpp"

namespace rw_face {
namespace {

using landmarks::Span;

FrontView view_with(std::initializer_list<std::tuple<int, int, float, Vec3>> pixels) {
  FrontView v = FrontView::blank();
  for (const auto& [x, y, depth, colour] : pixels) {
    const std::size_t i = static_cast<std::size_t>(y) * FrontView::kSide + static_cast<std::size_t>(x);
    v.triangle[i] = 0;
    v.depth[i] = depth;
    v.colour[i] = colour;
  }
  return v;
}

TEST(FrontView, LookupsOutsideTheRasterOrUncoveredAreAbsent) {
  const FrontView v = view_with({{0, 0, 1, {1, 1, 1}}, {383, 383, 1, {1, 1, 1}}});
  EXPECT_TRUE(v.present(0, 0));
  EXPECT_TRUE(v.present(383, 383));
  EXPECT_FALSE(v.present(-1, 0));
  EXPECT_FALSE(v.present(384, 0));
  EXPECT_FALSE(v.present(0, 384));
  EXPECT_FALSE(v.present(1, 0));
  const auto rows = landmarks::nearest_depth_per_row(v, 10, Span{400, 402});
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) EXPECT_FALSE(r);
  for (const auto& m : landmarks::three_point_row_means(v, Span{-5, -3}, 1, 0, 0, 1)) EXPECT_FALSE(m);
}

TEST(FrontView, BoxLuminanceAndRowSteps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const FrontView v = view_with({{10, 20, nan, {1, 0, 0}}, {11, 20, 0.5f, {0, 1, 0}}, {9, 21, 2, {0, 0, 1}}});
  EXPECT_FLOAT_EQ(*v.box_lum(10, 20, 2, 2), (0.3f + 0.59f + 0.11f) / 3);
  EXPECT_FALSE(v.box_lum(100, 100, 2, 2));
  const auto depths = landmarks::nearest_depth_per_row(v, 10, Span{20, 22});
  EXPECT_EQ(depths[0], 0.5f);  // a NaN depth never wins
  EXPECT_EQ(depths[1], 2.0f);
  EXPECT_FALSE(depths[2]);
  const auto means = landmarks::three_point_row_means(v, Span{0, 1}, 1, 20, 10, 1);
  EXPECT_EQ(means[0], (Vec3{0.5f, 0.5f, 0}));
  EXPECT_EQ(means[1], (Vec3{0, 0, 1}));
  const auto window = landmarks::window_sample(v, Span{0, 1}, Span{0, 2}, 10, 20, 1);
  ASSERT_EQ(window.size(), 6u);
  EXPECT_FALSE(window[0]);  // column 9, row 20
  EXPECT_EQ(window[1], (Vec3{1, 0, 0}));
  EXPECT_EQ(window[3], (Vec3{0, 0, 1}));  // column 9, row 21
  const float values[] = {0, 4, std::numeric_limits<float>::quiet_NaN(), 1e30f};
  // Columns 10, 12 (4 * 0.25 * 1 * 2) and 0 for NaN; the huge one saturates off the raster.
  EXPECT_EQ(landmarks::box_luminances(v, values, 10, 1, 2, 20).size(), 2u);
}

TEST(Landmarks, PeaksSpreadAndSamples) {
  const std::vector<std::pair<std::int64_t, float>> list = {{0, 1}, {1, 5}, {2, 5}, {3, 2}, {4, 3}, {5, 1}, {6, 4}};
  const auto peaks = landmarks::local_peaks(list);
  const std::vector<std::pair<std::int64_t, float>> expected = {{1, 5}, {2, 5}, {6, 4}};
  EXPECT_EQ(peaks, expected);
  EXPECT_EQ(landmarks::samples_past(list, 4), (std::vector<std::pair<std::int64_t, float>>{{5, 1}, {6, 4}}));
  const Vec3 pos[] = {{1, 0, 0}, {-2, 0, 0}, {5, 0, 0}};
  const float w[] = {0.5f, 1.0f, 0.49f};
  EXPECT_EQ(landmarks::head_spread(pos, w, 0.5f), (std::vector<float>{0.5f, 2.5f}));
  const auto measured = landmarks::row_measures(
      Span{0, 5}, [](std::int64_t y) { return y % 2 ? std::optional<float>(y) : std::nullopt; });
  EXPECT_EQ(measured, (std::vector<std::pair<std::int64_t, float>>{{1, 1}, {3, 3}, {5, 5}}));
  const std::vector<std::optional<Vec3>> samples = {Vec3{1, 1, 1}, std::nullopt, Vec3{2, 2, 2}, Vec3{3, 3, 3}};
  EXPECT_EQ(landmarks::present_in_range(samples, Span{1, 9}), (std::vector<Vec3>{{2, 2, 2}, {3, 3, 3}}));
  EXPECT_EQ(landmarks::present_in_range(samples, Span{-3, 0}), (std::vector<Vec3>{{1, 1, 1}}));
}

TEST(Landmarks, MouthGridBands) {
  landmarks::MouthGrid g{
      5, 2, {Vec3{1, 0, 0}, Vec3{0, 1, 0}, std::nullopt, Vec3{0, 0, 1}, Vec3{1, 1, 1}, Vec3{2, 2, 2}}};
  EXPECT_FALSE(g.cell(1, 1));  // past the end of the list
  EXPECT_FALSE(g.cell(5, 0));
  EXPECT_EQ(g.band(0, 1, 9), (std::vector<Vec3>{{0, 1, 0}, {0, 0, 1}, {1, 1, 1}}));
  const auto means = landmarks::band_row_means(g, Span{-1, 2}, 1, 0, 1);
  ASSERT_EQ(means.size(), 4u);
  EXPECT_FALSE(means[0]);                      // row -1
  EXPECT_EQ(means[1], (Vec3{0, 0.5f, 0.5f}));  // columns 1 to 3 of row 0
  EXPECT_EQ(means[2], std::nullopt);           // row 1 holds column 0 only
  EXPECT_FALSE(means[3]);
  EXPECT_EQ(landmarks::band_row_means(g, Span{0, 0}, 1, 0, 5)[0], (Vec3{0.5f, 0.5f, 0.5f}));
}

TEST(NoRig, DebugText) {
  EXPECT_EQ((NoRig{NoRig::Kind::TooFewVertices, 12}).debug_text(), "TooFewVertices(12)");
  EXPECT_EQ((NoRig{NoRig::Kind::NoHead, 0}).debug_text(), "NoHead");
  EXPECT_EQ((NoRig{NoRig::Kind::NoFace, 0}).debug_text(), "NoFace");
}

TEST(Head, BonesAndWeights) {
  EXPECT_TRUE(head::is_head_bone("Bip01 Head"));
  EXPECT_TRUE(head::is_head_bone(" HEAD"));
  EXPECT_FALSE(head::is_head_bone("Bip01 Forehead"));
  EXPECT_FALSE(head::is_head_bone("head"));
  const std::vector<std::string> names = {"root", "Bip01 Head", "jaw", "Neck head"};
  const std::uint32_t palette[] = {0, 1, 2, 7};
  const std::uint32_t extra[] = {2};
  EXPECT_FLOAT_EQ(head::head_weight({100, 50, 50, 0}, {0, 1, 2, 3}, palette, names, extra), 0.5f);
  // Slot 9 lies outside the palette; bone 7 outside the names.
  EXPECT_FLOAT_EQ(head::head_weight({10, 10, 20, 0}, {1, 9, 3, 0}, palette, names, {}), 0.25f);
  EXPECT_EQ(head::head_weight({0, 0, 0, 0}, {1, 1, 1, 1}, palette, names, {}), 0.0f);
  const std::uint32_t bones[] = {3, 9, 0};
  EXPECT_EQ(head::bone_names_of(bones, names), (std::vector<std::string>{"Neck head", "root"}));
  EXPECT_EQ(head::head_bones_in(0, 9, names), (std::vector<std::uint32_t>{1, 3}));
  const std::vector<std::vector<std::uint32_t>> children = {{1}, {2, 3}, {}};
  const std::uint32_t parents[] = {1, 5, 0};
  EXPECT_EQ(head::children_of(parents, children), (std::vector<std::uint32_t>{2, 3, 1}));
}

TEST(Head, MeshCopiesAreDeep) {
  HeadMesh a{{0.5f}, {{1, 2, 3}}, {{0, 0, 0}}, std::string("face")};
  HeadMesh b = a;
  b.positions[0][0] = 9;
  *b.texture = "other";
  EXPECT_EQ(a.positions[0][0], 1.0f);
  EXPECT_EQ(*a.texture, "face");
}

features::Frame voiced(float level, float f1, float f2) {
  features::Frame f;
  f.low = 0.6f;
  f.mid = 0.3f;
  f.level_db = level;
  f.f1 = f1;
  f.f2 = f2;
  return f;
}

TEST(Lipsync, FrameClassification) {
  const lipsync::Levels levels{{-20, 0, -50}};
  struct Case {
    features::Frame frame;
    float scale;
    std::uint8_t code;
  };
  features::Frame hiss;
  hiss.low = 0.1f;
  hiss.high = 0.2f;
  hiss.top = 0.5f;
  hiss.level_db = -30;
  features::Frame sh = hiss;
  sh.high = 0.5f;
  sh.top = 0.2f;
  sh.centroid = 4000;
  features::Frame soft_hiss = hiss;
  soft_hiss.level_db = -45;
  features::Frame muffled = voiced(-36, 500, 1500);
  muffled.low = 0.9f;
  const Case cases[] = {
      {voiced(-60, 500, 1500), 1, 0},
      {hiss, 1, 3},
      {sh, 1, 4},
      {soft_hiss, 1, 2},
      {voiced(-43, 500, 1500), 1, 10},
      {muffled, 1, 10},
      {voiced(-20, 0, 1500), 1, 6},
      {voiced(-20, 700, 1000), 1, 8},
      {voiced(-20, 700, 1200), 1, 5},
      {voiced(-20, 400, 1900), 1, 7},
      {voiced(-20, 460, 1100), 1, 8},
      {voiced(-20, 460, 1800), 1, 7},
      {voiced(-20, 460, 1500), 1, 6},
      {voiced(-20, 440, 1000), 1, 9},
      {voiced(-20, 1400, 2200), 2, 5},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(lipsync::classify_frame(cases[k].frame, levels, cases[k].scale), cases[k].code) << k;
  }
}

TEST(Lipsync, BlockMeansAndSegments) {
  const float values[] = {1, 3, 5, 7, 9};
  EXPECT_EQ(lipsync::block_means(values, 0, 4, 2, 5), (std::vector<float>{2, 6, 9, 0}));
  EXPECT_EQ(lipsync::block_means(values, 0, 1, 2, 9), (std::vector<float>{2}));
  EXPECT_EQ(lipsync::block_means(values, 2, 3, 2, 9), (std::vector<float>{0}));  // reaches beyond the list

  const float strength[] = {0.9f, 0.9f, 0.6f, 0.6f, 0.1f, 0.1f, 1, 1};
  const std::tuple<std::uint32_t, std::uint32_t, std::uint8_t> timed[] = {{0, 2, track::Class::MBP},
                                                                          {2, 2, track::Class::AA},
                                                                          {4, 1, track::Class::Rest},
                                                                          {5, 1, track::Class::IY},
                                                                          {6, 4, track::Class::OH}};
  const auto s = lipsync::segments(timed, 4, strength, 8);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0], (track::Segment{0, 1, 2, track::Class::MBP, 1}));
  EXPECT_EQ(s[1], (track::Segment{0, 1, 1, track::Class::AA, 5}));
  EXPECT_EQ(s[2], (track::Segment{1, 1, 0, track::Class::IY, 7}));  // shorter than one hop: one frame
  EXPECT_EQ(s[3], (track::Segment{1, 2, 2, track::Class::OH, 8}));  // 6..10 cut at 8
}

TEST(Lipsync, MajorityFilter) {
  const std::uint8_t closed[] = {5, 5, 1, 5, 5};
  EXPECT_EQ(lipsync::majority_filter(closed), (std::vector<std::uint8_t>{5, 5, 1, 5, 5}));
  const std::uint8_t mixed[] = {2, 3, 4, 5, 6};
  EXPECT_EQ(lipsync::majority_filter(mixed)[2], 4);
  const std::uint8_t tie[] = {7, 7, 4, 9, 9};
  EXPECT_EQ(lipsync::majority_filter(tie)[2], 9);  // highest of the tied others
  const std::uint8_t own_tie[] = {7, 4, 4, 7, 0};
  EXPECT_EQ(lipsync::majority_filter(own_tie)[2], 4);
  EXPECT_TRUE(lipsync::majority_filter(std::span<const std::uint8_t>{}).empty());
}

TEST(Lipsync, Dips) {
  std::vector<float> levels(30, -10.0f);
  levels[15] = -40;
  levels[0] = -200;  // raised to -100
  levels[29] = -40;
  const auto d = lipsync::dips(levels, 0, 31);
  ASSERT_EQ(d.size(), 31u);
  EXPECT_TRUE(d[15]);
  EXPECT_FALSE(d[0]);   // nothing before: -118
  EXPECT_FALSE(d[29]);  // nothing after
  EXPECT_FALSE(d[30]);
  EXPECT_EQ(std::count(d.begin(), d.end(), true), 1);
}

TEST(Dsp, LowPassTapsSpectrumAndEnvelope) {
  const auto taps = dsp::low_pass_taps(0.25f);
  EXPECT_FLOAT_EQ(taps[32], 0.5f);
  EXPECT_GT(std::accumulate(taps.begin(), taps.end(), 0.0f), 0.0f);
  EXPECT_NEAR(taps[0], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(taps[31], taps[33]);
  const float re[] = {1, 2, 3};
  const float im[] = {1, 0, -1};
  EXPECT_EQ(dsp::bin_powers(re, im, 2), (std::vector<float>{2, 4}));
  EXPECT_EQ(dsp::lpc_envelope_point(5, 257, {}), 1.0f);
  const float a[] = {-0.5f};
  EXPECT_FLOAT_EQ(dsp::lpc_envelope_point(0, 257, a), 4.0f);  // |1 - 0.5|^2 = 0.25
  EXPECT_FLOAT_EQ(dsp::lpc_envelope_point(256, 257, a), 1.0f / 2.25f);
  const float cancel[] = {-1.0f};
  EXPECT_FLOAT_EQ(dsp::lpc_envelope_point(0, 2, cancel), 1e12f);
}

TEST(Features, EnvelopePeaks) {
  std::vector<float> env(257, 1.0f);
  env[10] = 5;
  env[20] = 3;
  env[21] = 3;
  const auto peaks = features::envelope_peaks(env);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[0], (std::pair<float, float>{312.5f, 5}));
  EXPECT_EQ(peaks[1], (std::pair<float, float>{625.0f, 3}));
  EXPECT_TRUE(features::envelope_peaks(std::vector<float>{1, 2}).empty());
}

TEST(Align, InfosAndClosures) {
  const lipsync::Levels levels{{-20, 0, -50}};
  features::Frame f;
  f.level_db = -30;
  f.low = 0.8f;
  f.high = 0.1f;
  f.top = 0.05f;
  f.periodicity = 0.5f;
  f.f1 = 600;
  f.f2 = 1800;
  const features::Frame frames[] = {f};
  const bool dips[] = {false, true};
  const auto infos = align::infos(frames, 3, levels, 2, dips);
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0], (align::Info{-10, 0.8f, 0.15f, 300, 900, false, true, true, false}));
  EXPECT_EQ(infos[1], (align::Info{20, 0, 0, 0, 0, false, false, false, true}));
  EXPECT_EQ(infos[2].dip, false);

  std::vector<align::Info> run(20);
  for (std::size_t i = 0; i < run.size(); ++i) run[i].level = i >= 9 && i < 16 ? -30.0f : 0.0f;
  EXPECT_EQ(align::closure_core(run, 20, 0, 20), (std::pair<std::size_t, std::size_t>{9, 16}));
  EXPECT_EQ(align::closure_core(run, 20, 5, 6), (std::pair<std::size_t, std::size_t>{3, 6}));
  EXPECT_EQ(align::closure_core(run, 20, 1, 2), (std::pair<std::size_t, std::size_t>{0, 3}));
  EXPECT_EQ(align::closure_core(run, 2, 0, 1), (std::pair<std::size_t, std::size_t>{0, 2}));
  // Frames beyond the count add 0: the earliest zero run wins over the later dip.
  EXPECT_EQ(align::closure_core(run, 9, 0, 20), (std::pair<std::size_t, std::size_t>{0, 7}));

  const g2p::Token tokens[] = {{0, track::Class::MBP},
                               {g2p::kNoMarker, track::Class::MBP},
                               {1, track::Class::AA},
                               {2, track::Class::MBP},
                               {3, track::Class::MBP}};
  const std::pair<std::size_t, std::size_t> spans[] = {{0, 20}, {0, 20}, {0, 20}, {4, 4}, {5, 6}};
  const auto closures = align::closure_spans(tokens, spans, run, 20);
  EXPECT_EQ(closures, (std::vector<std::pair<std::size_t, std::size_t>>{{9, 16}, {3, 6}}));
}

TEST(Preview, ProjectionAndHeadTriangles) {
  const auto p = preview::project({1, 0, 1}, 0, {0, 0, 0}, 2, 100);
  EXPECT_FLOAT_EQ(p.x, 75);
  EXPECT_FLOAT_EQ(p.y, 25);
  EXPECT_FLOAT_EQ(p.depth, 0);
  const auto q = preview::project({0, 1, 0}, 90, {0, 0, 0}, 1, 10);
  EXPECT_NEAR(q.x, 0, 1e-5f);
  EXPECT_NEAR(q.depth, 0, 1e-5f);
  const std::array<std::uint32_t, 3> tris[] = {{0, 1, 2}, {0, 1, 9}, {2, 2, 2}};
  const float w[] = {1, 0.5f, 0};
  EXPECT_EQ(sheet::head_triangles(tris, w), (std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}, {0, 1, 9}}));
}

TEST(Track, VisemeCodes) {
  EXPECT_EQ(track::Viseme::of(track::Class::Rest).code, 0);
  EXPECT_EQ(track::Viseme::of(track::Class::MBP).code, 1);
  EXPECT_EQ(track::Viseme::of(track::Class::TH).code, 2);
  EXPECT_EQ(track::Viseme::of(track::Class::SH).code, 4);
  EXPECT_EQ(track::Viseme::of(track::Class::W).code, 9);
  EXPECT_EQ(track::Viseme::of(track::Class::ER).code, 6);
}

}  // namespace
}  // namespace rw_face
