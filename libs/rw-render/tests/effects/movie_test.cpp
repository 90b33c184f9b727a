#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "effects/support.hpp"
#include "rw/render/effects/movie.hpp"
#include "rw/render/effects/script.hpp"

namespace rw_render::effects {
namespace {

using testing::load_script;
using testing::script_problems;
namespace mv = movie;

template <class K>
const K& kind(const EffectLibrary& lib, std::size_t track) {
  EXPECT_LT(track, lib.tracks.size());
  const K* k = std::get_if<K>(&lib.tracks.at(track).kind);
  EXPECT_NE(k, nullptr) << "track " << track << " has kind " << lib.tracks.at(track).kind.index();
  static const K fallback{};
  return k ? *k : fallback;
}

TEST(EffectMovies, TrackMakersFillTheirSlotsAndLists) {
  const EffectLibrary lib = load_script(R"(
    m = CDrwParticleMovie:new()
    m:EffectColor()            -- 0, replaced below
    m:EffectColor()            -- 1
    m:EffectTargetColor()      -- 2
    m:EffectParticleNumbers()  -- 3
    m:EffectGlobalTrail()      -- 4
    m:EffectChoose()           -- 5
    m:AddRotation()            -- 6
    m:AddTranslation()         -- 7
    m:AddScale()               -- 8
    m:AddSound(-5)             -- 9
    m:AddSound("12")           -- 10
    m:AddPath()                -- 11
    m:AddTrail()               -- 12
    m:EffectAnimation()        -- 13
    m.AddSound(7)              -- 14: a dot call loses its first argument
    m:AddSound(1e10)           -- 15
  )");
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{});
  ASSERT_EQ(lib.movies.size(), 1u);
  ASSERT_EQ(lib.tracks.size(), 16u);
  const mv::Movie& m = lib.movies[0];
  EXPECT_EQ(m.colour, 1u);  // the second EffectColor replaced the first, which stays in tracks
  EXPECT_EQ(m.target, 2u);
  EXPECT_EQ(m.numbers, 3u);
  EXPECT_EQ(m.global_trail, 4u);
  EXPECT_EQ(m.choose, 5u);
  EXPECT_EQ(m.transform, (std::vector<std::size_t>{6, 7, 8}));
  EXPECT_EQ(m.sound, (std::vector<std::size_t>{9, 10, 14, 15}));
  EXPECT_EQ(m.particles, 1);
  EXPECT_EQ(m.global_trail_time, 0.0f);

  EXPECT_EQ(kind<mv::Colour>(lib, 0).from, (mv::Rgba{1, 1, 1, 1}));
  EXPECT_EQ(kind<mv::Float>(lib, 3).to, 0.0f);
  kind<mv::Choose>(lib, 5);
  const auto& rot = kind<mv::Rotation>(lib, 6);
  EXPECT_EQ(rot.spin, mv::Spin::Far);
  EXPECT_EQ(rot.from, mv::kIdentity);
  EXPECT_EQ(kind<mv::Translation>(lib, 7).to, (mv::Vec3{1, 1, 1}));
  EXPECT_EQ(kind<mv::Scale>(lib, 8).from, (mv::Vec3{0, 0, 0}));
  EXPECT_EQ(kind<mv::Sound>(lib, 9).id, 0u);
  EXPECT_EQ(kind<mv::Sound>(lib, 10).id, 12u);
  EXPECT_TRUE(kind<mv::Table>(lib, 11).points.empty());
  kind<mv::Float>(lib, 12);
  kind<mv::Other>(lib, 13);
  EXPECT_EQ(kind<mv::Sound>(lib, 14).id, 0u);
  EXPECT_EQ(kind<mv::Sound>(lib, 15).id, 4294967295u);

  // Every new track has the default range and modes.
  const mv::Track& t = lib.tracks[7];
  EXPECT_EQ(t.low, 0.0f);
  EXPECT_EQ(t.high, 1.0f);
  EXPECT_EQ(t.play, mv::kPlayClamped);
  EXPECT_EQ(t.path, 0);
  EXPECT_EQ(t.dimension, 0);
  EXPECT_FALSE(t.curve);
  EXPECT_TRUE(std::holds_alternative<mv::NoLead>(t.lead));
}

TEST(EffectMovies, ParticleCountAndTrailTimeAreClamped) {
  struct Case {
    const char* call;
    std::uint16_t particles;
    float trail_time;
  };
  const Case cases[] = {
      {"m:SetNumberOfParticles()", 1, 0},
      {"m:SetNumberOfParticles(70000)", 65535, 0},
      {"m:SetNumberOfParticles(-3)", 0, 0},
      {"m:SetNumberOfParticles(' 12 ')", 12, 0},
      {"m:SetNumberOfParticles(9.9)", 9, 0},
      {"m:SetNumberOfParticles('many')", 1, 0},
      {"m:SetGlobalTrailTime(0.25)", 1, 0.25f},
      {"m:SetGlobalTrailTime(-2)", 1, 0},
      {"m:SetGlobalTrailTime()", 1, 0},
  };
  for (const Case& c : cases) {
    const EffectLibrary lib = load_script(std::string("m = CDrwParticleMovie:new() ") + c.call);
    ASSERT_EQ(lib.movies.size(), 1u) << c.call;
    EXPECT_EQ(lib.movies[0].particles, c.particles) << c.call;
    EXPECT_EQ(lib.movies[0].global_trail_time, c.trail_time) << c.call;
  }
}

TEST(EffectMovies, UnknownMethodsAreRecordedOnMoviesOnly) {
  const EffectLibrary lib = load_script(R"(
    m = CDrwParticleMovie:new()
    m:Explode(1)
    t = m:AddScale()
    t:Explode()
    c = VEC_Color_RGBA_F32:new(1, 0, 0, 1)
    c:Explode()
  )");
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{"CDrwParticleMovie:Explode"});
}

TEST(EffectMovies, MethodsOfAMissingMovieStillMakeTracks) {
  EffectLibrary lib;
  const auto out = method(lib, Handle{handle::Movie{3}}, "EffectColor", {});
  ASSERT_EQ(out.size(), 1u);
  const Handle* h = handle_of(out[0]);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(std::holds_alternative<handle::Track>(h->v));
  EXPECT_EQ(std::get<handle::Track>(h->v).index, 0u);
  EXPECT_EQ(lib.tracks.size(), 1u);
  EXPECT_TRUE(method(lib, Handle{handle::Movie{3}}, "SetNumberOfParticles", {}).empty());
  EXPECT_TRUE(lib.movies.empty());
  EXPECT_TRUE(lib.problems.empty());
}

TEST(EffectTracks, StartEndAndRangeFollowTheTrackKind) {
  const EffectLibrary lib = load_script(R"(
    m = CDrwParticleMovie:new()
    t = m:AddTranslation()  t:SetStart(1)  t:SetEnd(1, "2", 3)         -- 0
    s = m:AddScale()        s:SetEnd()                                  -- 1
    f = m:AddTrail()        f:SetRange(0.5)                             -- 2
    g = m:AddTrail()        g:SetRange(0.5, "x")                        -- 3
    h = m:AddTrail()        h:SetRange(3, 4)  h:SetRange()              -- 4
    c = m:EffectColor()     c:SetRange(0.5)  c:SetStart(5, 5, 5)       -- 5
    d = m:EffectTargetColor()                                           -- 6
    d:SetRange(VEC_Color_RGBA_F32:new(0.5, 0, 0, 1), VEC_Color_RGBA_F32:new(0, 0.5, 0, 0))
    e = m:EffectTargetColor()                                           -- 7
    e:SetRange(nil, VEC_Color_RGBA_F32:new(0, 0, 1, 1))
  )");
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{});
  EXPECT_EQ(kind<mv::Translation>(lib, 0).from, (mv::Vec3{1, 0, 0}));
  EXPECT_EQ(kind<mv::Translation>(lib, 0).to, (mv::Vec3{1, 2, 3}));
  EXPECT_EQ(kind<mv::Scale>(lib, 1).to, (mv::Vec3{0, 0, 0}));
  EXPECT_EQ(kind<mv::Float>(lib, 2).from, 0.5f);
  EXPECT_EQ(kind<mv::Float>(lib, 2).to, 0.5f);
  EXPECT_EQ(kind<mv::Float>(lib, 3).to, 0.5f);  // a second end that is not a number takes the first
  EXPECT_EQ(kind<mv::Float>(lib, 4).from, 0.0f);
  EXPECT_EQ(kind<mv::Float>(lib, 4).to, 0.0f);
  EXPECT_EQ(kind<mv::Colour>(lib, 5).from, (mv::Rgba{1, 1, 1, 1}));
  EXPECT_EQ(kind<mv::Colour>(lib, 5).to, (mv::Rgba{1, 1, 1, 1}));
  EXPECT_EQ(kind<mv::Colour>(lib, 6).from, (mv::Rgba{0.5f, 0, 0, 1}));
  EXPECT_EQ(kind<mv::Colour>(lib, 6).to, (mv::Rgba{0, 0.5f, 0, 0}));
  EXPECT_EQ(kind<mv::Colour>(lib, 7).from, (mv::Rgba{1, 1, 1, 1}));
  EXPECT_EQ(kind<mv::Colour>(lib, 7).to, (mv::Rgba{0, 0, 1, 1}));
}

TEST(EffectTracks, AddValueKeepsPointsSortedAndReplacesEqualX) {
  const EffectLibrary lib = load_script(R"(
    m = CDrwParticleMovie:new()
    p = m:AddPath()
    p:AddValue(0.5, 2)  p:AddValue(0.5, 2)  p:AddValue(0.25, 1)  p:AddValue(0.5, 3)
    p:AddValue(1)  p:AddValue(0, 7)  p:AddValue(-0.0000000000001 * 0, 8)
    q = m:AddTrail()  q:AddValue(1, 1)
  )");
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{});
  const auto& points = kind<mv::Table>(lib, 0).points;
  // −0 and +0 are two points, −0 first (the product above is −0).
  ASSERT_EQ(points.size(), 5u);
  EXPECT_TRUE(std::signbit(points[0].first));
  EXPECT_EQ(points[0].second, 8.0f);
  EXPECT_FALSE(std::signbit(points[1].first));
  EXPECT_EQ(points[1], (std::pair<float, float>{0, 7}));
  EXPECT_EQ(points[2], (std::pair<float, float>{0.25f, 1}));
  EXPECT_EQ(points[3], (std::pair<float, float>{0.5f, 3}));
  EXPECT_EQ(points[4], (std::pair<float, float>{1, 0}));
  EXPECT_EQ(kind<mv::Float>(lib, 1).from, 0.0f);  // not a table: nothing
}

TEST(EffectTracks, CurvesAndLeadsTakeTrackHandlesOnly) {
  const EffectLibrary lib = load_script(R"(
    m = CDrwParticleMovie:new()
    a = m:AddScale()  p = m:AddPath()  l = m:AddTrail()  b = m:AddScale()
    a:SetPath(p)  a:SetTrailVariable(l)
    b:SetPath(3)  b:SetTrailVariable(m)  b:SetTrailConstant("2.5")
    l:SetTrailConstant()
  )");
  EXPECT_EQ(lib.tracks[0].curve, 1u);
  EXPECT_EQ(std::get<mv::TrackLead>(lib.tracks[0].lead).track, 2u);
  EXPECT_FALSE(lib.tracks[3].curve);
  EXPECT_EQ(std::get<mv::ConstantLead>(lib.tracks[3].lead).value, 2.5f);
  EXPECT_EQ(std::get<mv::ConstantLead>(lib.tracks[2].lead).value, 0.0f);
}

TEST(EffectTracks, RangeAndModesTakeValidModesOnly) {
  struct Case {
    const char* args;
    float low, high;
    int play, path, dimension;
  };
  const Case cases[] = {
      {"0, 2, 9, -1, 0", 0, 2, 1, 0, 0},
      {"0.5, nil, 2, 5, 8", 0.5f, 1, 2, 5, 8},
      {"nil, nil, -0.5, 5.9, 1.5", 0, 1, 0, 5, 1},
      {"-1, -2, 0, 6, 9", -1, -2, 0, 0, 0},
      {"'x', 'y', 'z'", 0, 1, 3, 0, 0},
      {"1, 2, 1e300, -1e300", 1, 2, 1, 0, 0},
      {"", 0, 1, 3, 0, 0},
  };
  for (const Case& c : cases) {
    const EffectLibrary lib = load_script(std::string("t = CDrwParticleMovie:new():AddScale() t:SetRangeAndModes(") +
                                          c.args + ")");
    ASSERT_EQ(lib.tracks.size(), 1u) << c.args;
    const mv::Track& t = lib.tracks[0];
    EXPECT_EQ(t.low, c.low) << c.args;
    EXPECT_EQ(t.high, c.high) << c.args;
    EXPECT_EQ(t.play, c.play) << c.args;
    EXPECT_EQ(t.path, c.path) << c.args;
    EXPECT_EQ(t.dimension, c.dimension) << c.args;
  }
}

TEST(EffectTracks, AxisAndAnglesMakeARotationOfAnyTrack) {
  const EffectLibrary lib = load_script(R"(
    m = CDrwParticleMovie:new()
    a = m:AddScale()  a:SetAxisAndAngles(0, 0, 1, 1.5)
    b = m:AddPath()   b:AddValue(1, 1)  b:SetAxisAndAngles(0, 0, 1, 0, 1, 0)
    c = m:AddScale()  c:SetAxisAndAngles(1, 0, 0, 0, 1, 0.5)
    d = m:AddScale()  d:SetAxisAndAngles()
  )");
  const auto& a = kind<mv::Rotation>(lib, 0);
  EXPECT_EQ(a.from, a.to);
  EXPECT_EQ(a.from, mv::axis_angle({0, 0, 1}, 1.5));
  EXPECT_EQ(a.spin, mv::Spin::Far);
  const auto& b = kind<mv::Rotation>(lib, 1);
  EXPECT_EQ(b.spin, mv::Spin::Near);
  EXPECT_EQ(b.from, mv::kIdentity);
  EXPECT_EQ(b.to, mv::axis_angle({0, 0, 1}, 1.0));
  EXPECT_EQ(kind<mv::Rotation>(lib, 2).spin, mv::Spin::AsIs);
  const auto& d = kind<mv::Rotation>(lib, 3);
  EXPECT_EQ(d.from, mv::kIdentity);  // zero axis, zero angles
  EXPECT_EQ(d.spin, mv::Spin::Far);
}

TEST(EffectTracks, AxisAngleWrapsTheAngleIntoOneTurn) {
  constexpr double pi = std::numbers::pi;
  const mv::Quat q = mv::axis_angle({0, 0, 2}, pi / 2);
  EXPECT_FLOAT_EQ(q[0], static_cast<float>(std::cos(pi / 4)));
  EXPECT_EQ(q[1], 0.0f);
  EXPECT_EQ(q[2], 0.0f);
  EXPECT_FLOAT_EQ(q[3], static_cast<float>(std::sin(pi / 4)));
  EXPECT_EQ(mv::axis_angle({0, 1, 0}, 3 * pi), mv::axis_angle({0, 1, 0}, -pi));
  EXPECT_EQ(mv::axis_angle({0, 1, 0}, pi), mv::axis_angle({0, 1, 0}, -pi));  // π itself wraps to −π
  const mv::Quat far = mv::axis_angle({1, 0, 0}, 4 * pi + 0.5);
  const mv::Quat near = mv::axis_angle({1, 0, 0}, 0.5);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(far[i], near[i], 1e-6) << i;
  const mv::Quat negative = mv::axis_angle({1, 0, 0}, -4 * pi - 0.5);
  EXPECT_NEAR(negative[1], -near[1], 1e-6);
  EXPECT_EQ(mv::axis_angle({0, 0, 0}, pi / 2)[1], 0.0f);
  const mv::Quat nan = mv::axis_angle({1, 0, 0}, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(nan[0]));
}

TEST(EffectTracks, NewTrackAppendsWithDefaults) {
  std::vector<mv::Track> tracks(2);
  EXPECT_EQ(mv::new_track(tracks, mv::Sound{9}), 2u);
  EXPECT_EQ(std::get<mv::Sound>(tracks[2].kind).id, 9u);
  EXPECT_EQ(tracks[2].play, mv::kPlayClamped);
}

}  // namespace
}  // namespace rw_render::effects
