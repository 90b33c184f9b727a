#include <gtest/gtest.h>

#include <cmath>

#include "rw/render/effects/library.hpp"

namespace rw_render::effects {
namespace {

// Objects 0..n-1, each holding the next as its one sub-object.
EffectLibrary chain(std::size_t n) {
  EffectLibrary lib;
  lib.objects.resize(n);
  for (std::size_t i = 0; i + 1 < n; ++i) lib.objects[i].elements.emplace_back(element::SubObject{i + 1});
  return lib;
}

// Gives object `o` a movie whose colour track starts at `from`.
void colour(EffectLibrary& lib, std::size_t o, movie::Rgba from, std::uint16_t particles = 1) {
  lib.tracks.push_back({});
  lib.tracks.back().kind = movie::Colour{from, {0, 0, 0, 0}};
  movie::Movie m;
  m.colour = lib.tracks.size() - 1;
  m.particles = particles;
  lib.movies.push_back(m);
  lib.objects[o].movie = lib.movies.size() - 1;
}

TEST(EffectQueries, LookupFallsBackToIdZeroButScriptEffectDoesNot) {
  EffectLibrary lib;
  lib.objects.resize(3);
  lib.by_key = {{{21, 0}, 0}, {{20, 0}, 1}, {{22, 5}, 9}};
  EXPECT_EQ(lib.lookup(21, 7), 0u);
  EXPECT_EQ(lib.lookup(21, 0), 0u);
  EXPECT_EQ(lib.lookup(23, 7), std::nullopt);
  EXPECT_EQ(lib.lookup(22, 5), std::nullopt);  // out of range counts as absent
  EXPECT_EQ(lib.script_effect(7), std::nullopt);
  EXPECT_EQ(lib.script_effect(0), 1u);
}

TEST(EffectQueries, ObjectSoundsNameTheTracksThatHaveNames) {
  EffectLibrary lib;
  lib.sounds.by_id = {{4, "thunder"}, {5, "rain"}};
  lib.tracks.resize(4);
  lib.tracks[0].kind = movie::Sound{4};
  lib.tracks[0].low = 0.5f;
  lib.tracks[0].play = movie::kPlayLooped;
  lib.tracks[1].kind = movie::Sound{6};  // no name
  lib.tracks[2].kind = movie::Float{};   // not a sound
  lib.tracks[3].kind = movie::Sound{5};
  movie::Movie m;
  m.sound = {0, 1, 2, 3, 77};
  lib.movies.push_back(m);
  lib.objects.resize(2);
  lib.objects[0].movie = 0;
  lib.objects[1].movie = 3;  // out of range
  const auto cues = lib.object_sounds(0);
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_EQ(cues[0].name, "thunder");
  EXPECT_EQ(cues[0].start, 0.5f);
  EXPECT_TRUE(cues[0].looped);
  EXPECT_EQ(cues[1].name, "rain");
  EXPECT_FALSE(cues[1].looped);
  EXPECT_TRUE(lib.object_sounds(1).empty());
  EXPECT_TRUE(lib.object_sounds(9).empty());
}

TEST(EffectQueries, PlayerColoursAndEquipment) {
  EffectLibrary lib;
  lib.player_colours[2] = {1, 0, 0};
  lib.equipment[{7, 1}] = {3, 3};
  EXPECT_EQ(lib.player_colour(2), (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(lib.player_colour(3), std::nullopt);
  EXPECT_EQ(lib.equipment_effects(7, 1).size(), 2u);
  EXPECT_TRUE(lib.equipment_effects(7, 0).empty());
}

TEST(EffectQueries, LightsAreFoundEightLevelsDownButNotNine) {
  for (const std::size_t level : {0u, 8u, 9u}) {
    EffectLibrary lib = chain(12);
    lib.objects[level].elements.emplace_back(element::Light{});
    EXPECT_EQ(lib.tree_has_light(0, 0), level <= 8) << level;
  }
  EffectLibrary lib = chain(3);
  lib.objects[2].elements.emplace_back(element::Light{});
  EXPECT_TRUE(lib.tree_has_light(0, 6));
  EXPECT_FALSE(lib.tree_has_light(0, 7));
  EXPECT_FALSE(lib.tree_has_light(5, 0));
}

TEST(EffectQueries, PaletteWalkWeighsColoursDownToDepthSix) {
  EffectLibrary lib = chain(8);
  colour(lib, 0, {1, 0, 0, 1});              // spread 1: weight 1
  colour(lib, 6, {0.5f, 0.5f, 0.5f, 2}, 3);  // grey: weight 2 × 0.25 × 3
  colour(lib, 7, {0, 0, 1, 1});              // depth 7: left out
  std::array<float, 4> sum{};
  lib.tree_palette_walk(0, 0, sum);
  EXPECT_FLOAT_EQ(sum[0], 1 + 0.5f * 1.5f);
  EXPECT_FLOAT_EQ(sum[1], 0.5f * 1.5f);
  EXPECT_FLOAT_EQ(sum[2], 0.5f * 1.5f);
  EXPECT_FLOAT_EQ(sum[3], 1 + 1.5f);

  // Negative and NaN components drop out; no particles count as one.
  EffectLibrary odd = chain(1);
  colour(odd, 0, {std::nanf(""), -1, 0.5f, 1}, 0);
  std::array<float, 4> s{};
  odd.tree_palette_walk(0, 0, s);
  const float w = 1;  // the spread max(−1, 0.5) − min(−1, 0.5) = 1.5 counts as 1
  EXPECT_FLOAT_EQ(s[3], w);
  EXPECT_EQ(s[0], 0.0f);
  EXPECT_EQ(s[1], 0.0f);
  EXPECT_FLOAT_EQ(s[2], 0.5f * w);
}

TEST(EffectQueries, RestrictionsAreLookedForBelowTheObjectOnly) {
  EffectLibrary lib = chain(10);
  lib.objects[0].flags = kCsProjectile;
  EXPECT_FALSE(lib.tree_find_restriction(0, kCsProjectile));
  lib.objects[8].flags = kCsProjectile;
  EXPECT_TRUE(lib.tree_find_restriction(0, kCsProjectile));
  EXPECT_FALSE(lib.tree_find_restriction(0, kCsAim));
  lib.objects[8].flags = 0;
  lib.objects[9].flags = kCsProjectile;  // nine levels down
  EXPECT_FALSE(lib.tree_find_restriction(0, kCsProjectile));
  // An object that holds itself is found below itself.
  EffectLibrary self = chain(1);
  self.objects[0].flags = kCsAim;
  self.objects[0].elements.emplace_back(element::SubObject{0});
  self.objects[0].elements.emplace_back(element::SubObject{50});
  EXPECT_TRUE(self.tree_find_restriction(0, kCsAim));
}

TEST(EffectQueries, GlobalTrailsAreFoundUpTo24LevelsDown) {
  for (const std::size_t level : {0u, 24u, 25u}) {
    EffectLibrary lib = chain(26);
    lib.tracks.resize(1);
    movie::Movie m;
    m.global_trail = 0;
    m.global_trail_time = 0.5f;
    lib.movies.push_back(m);
    lib.objects[level].movie = 0;
    EXPECT_EQ(lib.object_has_global_trail(0), level <= 24) << level;
    lib.movies[0].global_trail_time = 0;
    EXPECT_FALSE(lib.object_has_global_trail(0)) << level;
    lib.movies[0].global_trail_time = 0.5f;
    lib.movies[0].global_trail = 3;  // no such track
    EXPECT_FALSE(lib.object_has_global_trail(0)) << level;
  }
}

TEST(EffectQueries, LightHalosNeedAnotherLightOnTheOwner) {
  EffectLibrary lib;
  lib.objects.resize(5);
  lib.objects[1].elements = {element::Billboard{"halo"}};                                // the halo
  lib.objects[2].elements = {element::Light{}, element::Light{}};                        // light only
  lib.objects[3].elements = {element::Light{}, element::Mesh{"m"}};                      // mixed
  lib.objects[0].elements = {element::SubObject{1}, element::SubObject{3}, element::SubObject{99}};
  EXPECT_FALSE(lib.is_light_halo(0, 1));  // the only candidate is the halo or is mixed
  lib.objects[1].elements = {element::Light{}};
  lib.objects[0].elements = {element::SubObject{1}};
  lib.objects[4].elements = {element::Billboard{"halo"}};
  EXPECT_TRUE(lib.is_light_halo(0, 4));  // object 1 is now light only
  lib.objects[0].elements = {element::SubObject{2}};
  EXPECT_TRUE(lib.is_light_halo(0, 4));
  lib.objects[0].elements = {element::Light{}};
  EXPECT_TRUE(lib.is_light_halo(0, 4));
  EXPECT_FALSE(lib.is_light_halo(0, 3));  // a halo is one billboard
  EXPECT_FALSE(lib.is_light_halo(0, 9));
  EXPECT_FALSE(lib.is_light_halo(9, 4));
}

TEST(EffectQueries, MeshesOfNestedObjectsAreListedOnce) {
  EffectLibrary lib;
  lib.objects.resize(3);
  lib.objects[0].elements = {element::Mesh{"tree"}, element::SubObject{1}, element::Light{}};
  lib.objects[1].elements = {element::Billboard{"spark"}, element::SubObject{0}, element::SubObject{2},
                             element::SkinAnimated{"wolf"}, element::SubObject{42}};
  lib.objects[2].elements = {element::Decal{"ring"}, element::Mesh{"tree"}, element::SubObject{1}};
  EXPECT_EQ(lib.meshes_of(0), (std::set<std::string>{"ring", "spark", "tree"}));
  EXPECT_TRUE(lib.meshes_of(7).empty());
}

TEST(EffectQueries, TreesThatBranchBackOnThemselvesStayCheap) {
  // One object holding itself 200 times: the depth-limited tests must not
  // follow every way through it.
  EffectLibrary lib;
  lib.objects.resize(1);
  lib.tracks.resize(1);
  lib.tracks[0].kind = movie::Colour{};
  lib.movies.push_back({});
  lib.movies[0].colour = 0;
  lib.objects[0].movie = 0;
  for (int i = 0; i < 200; ++i) lib.objects[0].elements.emplace_back(element::SubObject{0});
  EXPECT_FALSE(lib.tree_has_light(0, 0));
  EXPECT_FALSE(lib.tree_find_restriction(0, kCsSwap));
  EXPECT_FALSE(lib.object_has_global_trail(0));
  std::array<float, 4> sum{};
  lib.tree_palette_walk(0, 0, sum);
  EXPECT_GT(sum[3], 0.0f);
  EXPECT_EQ(lib.meshes_of(0).size(), 0u);
}

}  // namespace
}  // namespace rw_render::effects
