#include "rw/render/scene/anim.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "rw/assets/bob.hpp"
#include "rw/assets/bor.hpp"
#include "rw/assets/bsi.hpp"
#include "figure_files.hpp"
#include "fixture.hpp"
#include "support.hpp"

using namespace rw_render::anim;
using rw_core::ErrorKind;
using rw_render::math::Vec3;

namespace {

using figfiles::bor_text;
using figfiles::FileBone;

Skeleton skeleton_of(const std::vector<FileBone>& bones) {
  const std::string text = bor_text(bones);
  return Skeleton::from_bor(
      rw_assets::BorDocument::parse(std::vector<std::uint8_t>(text.begin(), text.end())).value());
}

Vec3 origin_of(const Mat4& m) { return {m.m[12], m.m[13], m.m[14]}; }

LocalPose moved(float x, float y, float z) { return {{1, 0, 0, 0}, {x, y, z}}; }

}  // namespace

TEST(Skeleton, FromBorKeepsOnlyValidParentsAndRestPoses) {
  const Skeleton s = skeleton_of({{"root", 10, -1, std::array<float, 7>{1, 2, 3, 0, 0, 0, 1}},
                                  {"spine", 11, 0, std::nullopt},
                                  {"stray", std::nullopt, 4, std::nullopt},  // equals the bone count
                                  {"hand", 13, 1, std::nullopt}});
  ASSERT_EQ(s.bones.size(), 4u);
  EXPECT_EQ(s.bone_names(), (std::vector<std::string>{"root", "spine", "stray", "hand"}));
  EXPECT_FALSE(s.bones[0].parent);
  EXPECT_EQ(s.bones[1].parent, 0u);
  EXPECT_FALSE(s.bones[2].parent);
  EXPECT_EQ(s.bones[3].parent, 1u);
  EXPECT_EQ(s.bones[0].id, 10u);
  EXPECT_FALSE(s.bones[2].id);
  EXPECT_EQ(s.bones[3].index, 3u);
  EXPECT_EQ(s.bones[0].reference, (LocalPose{{0, 0, 0, 1}, {1, 2, 3}}));  // the real part comes first
  EXPECT_EQ(s.bones[1].reference, LocalPose{});
}

TEST(Skeleton, WorldPosesComposeDownTheTree) {
  // A root turned 90° about y and moved along x; a child one unit up its z.
  const float h = std::sqrt(0.5f);
  Skeleton s;
  s.bones = {{std::nullopt, "root", 1, 0, {{h, 0, h, 0}, {5, 0, 0}}},
             {0, "child", 2, 1, moved(0, 0, 1)},
             {1, "tip", 3, 2, moved(0, 2, 0)}};
  const auto rest = s.world_reference();
  ASSERT_EQ(rest.size(), 3u);
  const Vec3 child = origin_of(rest[1]);
  EXPECT_NEAR(child.x, 6, 1e-6);  // +z turned by 90° about y is +x
  EXPECT_NEAR(child.z, 0, 1e-6);
  EXPECT_NEAR(origin_of(rest[2]).y, 2, 1e-6);

  // A pose shorter than the skeleton: the rest of the bones keep their rest pose.
  const auto posed = s.world_pose(Pose{{moved(0, 0, 0)}});
  EXPECT_EQ(origin_of(posed[1]), (Vec3{0, 0, 1}));
  EXPECT_EQ(origin_of(posed[2]), (Vec3{0, 2, 1}));
}

TEST(Skeleton, ParentLoopsEndWithFiniteProducts) {
  // Two bones that name each other: each takes the product along n + 1 links.
  const std::vector<LocalPose> locals{moved(1, 0, 0), moved(0, 10, 0), moved(0, 0, 100)};
  const std::vector<std::optional<std::size_t>> loop{1, 0, 0};
  const auto world = compose_hierarchy(locals, loop);
  ASSERT_EQ(world.size(), 3u);
  // n = 3: four links each.
  EXPECT_EQ(origin_of(world[0]), (Vec3{2, 20, 0}));
  EXPECT_EQ(origin_of(world[1]), (Vec3{2, 20, 0}));
  EXPECT_EQ(origin_of(world[2]), (Vec3{2, 10, 100}));

  const auto two = compose_hierarchy(std::vector<LocalPose>{moved(1, 0, 0), moved(0, 10, 0)},
                                     std::vector<std::optional<std::size_t>>{1, 0});
  EXPECT_EQ(origin_of(two[0]), (Vec3{2, 10, 0}));
  EXPECT_EQ(origin_of(two[1]), (Vec3{1, 20, 0}));

  // A bone naming itself, parents past the end and a short parent list.
  const auto odd = compose_hierarchy(std::vector<LocalPose>{moved(1, 0, 0), moved(0, 1, 0), moved(0, 0, 1)},
                                     std::vector<std::optional<std::size_t>>{0, 7});
  EXPECT_EQ(origin_of(odd[0]), (Vec3{4, 0, 0}));  // four links of itself
  EXPECT_EQ(origin_of(odd[1]), (Vec3{0, 1, 0}));
  EXPECT_EQ(origin_of(odd[2]), (Vec3{0, 0, 1}));

  // A skeleton whose file bones form a loop returns too.
  Skeleton s;
  s.bones = {{1, "a", std::nullopt, 0, moved(1, 0, 0)}, {0, "b", std::nullopt, 1, moved(0, 1, 0)}};
  for (const Mat4& m : s.world_reference())
    for (float v : m.m) EXPECT_TRUE(std::isfinite(v));
}

TEST(Skeleton, WorldOfBonesComposesOnlyWhatIsAsked) {
  Skeleton s;
  s.bones = {{std::nullopt, "root", 1, 0, moved(1, 0, 0)},
             {0, "arm", 2, 1, moved(0, 1, 0)},
             {1, "hand", 3, 2, moved(0, 0, 1)},
             {std::nullopt, "other", 4, 3, moved(9, 9, 9)}};
  const std::size_t wanted[] = {2, 17};
  const auto rest = s.world_of_bones(wanted, LocalSource::rest());
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_EQ(origin_of(*rest[2]), (Vec3{1, 1, 1}));
  EXPECT_TRUE(rest[0] && rest[1]);  // ancestors composed on the way
  EXPECT_FALSE(rest[3]);

  // From a clip: tracks drive their bones, bones past the tracks keep their rest pose.
  rw_assets::BobDocument doc;
  doc.tracks.resize(2);
  doc.tracks[0].positions = {{0, {5, 0, 0}}};
  doc.tracks[1].positions = {{0, {0, 5, 0}}};
  const Animation clip = Animation::from_bob(doc);
  const auto posed = s.world_of_bones(wanted, LocalSource::clip_at(clip, 0));
  EXPECT_EQ(origin_of(*posed[2]), (Vec3{5, 5, 1}));
}

TEST(AnimTrack, SamplesKeysAndLoopsTime) {
  struct Case {
    const char* what;
    std::vector<float> times;
    std::vector<Quat> keys;
    float t;
    Quat expected;
  };
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {"no keys", {}, {}, 3, {1, 0, 0, 0}},
      {"one key stays as stored", {0.5f}, {{2, 0, 0, 0}}, 9, {2, 0, 0, 0}},
      {"past the last key: as stored", {0, 1}, {{2, 0, 0, 0}, {0, 0, 0, 3}}, 2, {0, 0, 0, 3}},
      {"before the first key: normalised", {0, 1}, {{2, 0, 0, 0}, {0, 0, 0, 3}}, -1, {1, 0, 0, 0}},
      {"halfway, normalised", {0, 1}, {{1, 0, 0, 0}, {0, 1, 0, 0}}, 0.5f, {h, h, 0, 0}},
      {"keys 1e-7 apart: the first", {0, 1e-7f}, {{2, 0, 0, 0}, {0, 1, 0, 0}}, 5e-8f, {1, 0, 0, 0}},
      {"q and -q stay on the short arc", {0, 1}, {{0.6f, 0.8f, 0, 0}, {-0.6f, -0.8f, 0, 0}}, 0.5f, {0.6f, 0.8f, 0, 0}},
      {"more times than keys", {0, 1, 2}, {{1, 0, 0, 0}, {0, 1, 0, 0}}, 1.5f, {0, 1, 0, 0}},
      {"a blend of no length falls back to identity", {0, 1}, {{0, 0, 0, 0}, {0, 0, 0, 0}}, 0.5f, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    AnimTrack track;
    track.rotation_times = c.times;
    track.rotations = c.keys;
    const Quat q = track.sample(c.t).rotation;
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(q[k], c.expected[k], 1e-6) << c.what << " [" << k << "]";
  }

  AnimTrack moving;
  moving.position_times = {1, 3};
  moving.positions = {{0, 0, 0}, {4, 2, 0}};
  EXPECT_EQ(moving.sample(2).translation, (std::array<float, 3>{2, 1, 0}));
  EXPECT_EQ(moving.sample(0).translation, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(moving.sample(7).translation, (std::array<float, 3>{4, 2, 0}));
  EXPECT_EQ(AnimTrack{}.sample(1).translation, (std::array<float, 3>{0, 0, 0}));

  Animation clip;
  clip.duration = 1.0f;
  const std::pair<float, float> folds[] = {{2.5f, 0.5f}, {-0.25f, 0.75f}, {1.0f, 0.0f}, {0.25f, 0.25f},
                                           {NAN, 0.0f},  {INFINITY, 0.0f}};
  for (const auto& [t, folded] : folds) EXPECT_EQ(clip.looped_time(t), folded) << t;
  clip.duration = 0;
  EXPECT_EQ(clip.looped_time(3.5f), 0.0f);
}

TEST(Animation, FromBobTakesTheLongestTimeAndSamplesEveryTrack) {
  rw_assets::BobDocument doc;
  doc.tracks.resize(3);
  doc.tracks[0].duration = 1.5f;
  doc.tracks[0].rotations = {{0, {1, 0, 0, 0}}, {2.5f, {0, 1, 0, 0}}};
  doc.tracks[0].bone = 0;
  doc.tracks[1].duration = NAN;  // ignored
  doc.tracks[1].positions = {{0.25f, {1, 2, 3}}, {INFINITY, {0, 0, 0}}};
  doc.tracks[1].bone = 7;
  doc.tracks[2].duration = 2.0f;
  const Animation clip = Animation::from_bob(doc);
  EXPECT_EQ(clip.duration, 2.5f);
  ASSERT_EQ(clip.tracks->size(), 3u);
  EXPECT_EQ((*clip.tracks)[1].index, 7u);
  EXPECT_EQ((*clip.tracks)[1].positions[0], (Vec3{1, 2, 3}));
  const Pose pose = clip.pose_at(0);
  ASSERT_EQ(pose.locals.size(), 3u);
  EXPECT_EQ(pose.locals[1].translation, (std::array<float, 3>{1, 2, 3}));

  const Animation copy = clip;
  EXPECT_EQ(copy.tracks.get(), clip.tracks.get());  // copies share their keys
  EXPECT_EQ(Animation::from_bob({}).duration, 0.0f);
}

TEST(Animation, BindingNeedsATrackAndNoMoreTracksThanBones) {
  const std::tuple<std::size_t, std::size_t, bool> cases[] = {{0, 10, false}, {11, 10, false}, {10, 10, true}, {1, 10, true}};
  for (const auto& [tracks, bones, ok] : cases) {
    const AnimationBinding b(tracks, bones);
    EXPECT_EQ(b.ok, ok) << tracks << " tracks, " << bones << " bones";
    EXPECT_EQ(b.tracks, tracks);
    EXPECT_EQ(b.bones, bones);
  }
}

TEST(SkinBinding, PalettesPerSubmeshFromTheSkinFile) {
  rw_assets::BsiDocument doc;
  doc.submesh_count = 3;
  doc.first_palette = {5, 6};
  doc.records = {{{7, 8, 9}, 0}};
  const auto binding = SkinBinding::from_bsi(doc, 3).value();
  EXPECT_EQ(binding.palettes, (std::vector<std::vector<std::uint32_t>>{{5, 6}, {7, 8, 9}, {}}));

  const auto mismatch = SkinBinding::from_bsi(doc, 2);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error(),
            rw_core::Error(ErrorKind::Schema, "the .bsi describes 3 submeshes but the mesh has 2"));
  doc.submesh_count = 0;
  EXPECT_TRUE(SkinBinding::from_bsi(doc, 0).value().palettes.empty());
}

TEST(Pose, MixBlendsSharedEntriesAndKeepsTheRest) {
  const Pose a{{moved(0, 0, 0), moved(2, 0, 0), {{0.6f, 0.8f, 0, 0}, {0, 0, 0}}}};
  const Pose b{{moved(4, 0, 0), moved(2, 4, 0), {{-0.6f, -0.8f, 0, 0}, {0, 0, 0}}, moved(7, 0, 0), moved(8, 0, 0)}};
  const Pose mid = Pose::mix(a, b, 0.5f);
  ASSERT_EQ(mid.locals.size(), 5u);
  EXPECT_EQ(mid.locals[0].translation, (std::array<float, 3>{2, 0, 0}));
  EXPECT_EQ(mid.locals[1].translation, (std::array<float, 3>{2, 2, 0}));
  EXPECT_NEAR(mid.locals[2].rotation[1], 0.8f, 1e-6);  // the short arc
  EXPECT_EQ(mid.locals[3], b.locals[3]);
  EXPECT_EQ(mid.locals[4], b.locals[4]);
  EXPECT_EQ(Pose::mix(b, a, 0.5f).locals.size(), 5u);
  EXPECT_EQ(Pose::mix(a, b, 7.0f).locals[0].translation, (std::array<float, 3>{4, 0, 0}));  // w clamped to 1
  EXPECT_EQ(Pose::mix(a, b, -1.0f).locals[1], a.locals[1]);
}

TEST(Skeleton, LoadingWrapsReaderErrorsWithThePath) {
  support::TempDir dir;
  const auto missing = Skeleton::load(dir / "none.bor");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Parse);
  ASSERT_EQ(missing.error().context().size(), 2u);
  EXPECT_EQ(missing.error().context()[0], (dir / "none.bor").string());
  EXPECT_TRUE(missing.error().context()[1].starts_with("rw error [io]")) << missing.error().display();
  EXPECT_EQ(Animation::load(dir / "none.bob").error().context()[0], (dir / "none.bob").string());

  const std::string text = bor_text({{"root", 1, -1, std::nullopt}, {"leaf", 2, 0, std::nullopt}});
  support::write_file(dir / "hero.bor", {text.begin(), text.end()});
  EXPECT_EQ(Skeleton::load(dir / "hero.bor").value().bone_names(), (std::vector<std::string>{"root", "leaf"}));

  // Two tracks of three keys at 0, 0.5 and 1 s, declared 0.5 s long.
  support::write_file(dir / "walk.bob", fixture::bob(2, 3, 0.5f));
  const Animation clip = Animation::load(dir / "walk.bob").value();
  EXPECT_EQ(clip.tracks->size(), 2u);
  EXPECT_EQ(clip.duration, 1.0f);
  EXPECT_EQ((*clip.tracks)[1].positions[2], (Vec3{20, 21, 22}));
}
