#include "rw/face/overrides.hpp"

#include <gtest/gtest.h>

#include "rig_files.hpp"

namespace rw_face {
namespace {

FaceRig sample_rig() {
  auto rig = FaceRig::from_json(testing::rig_text());
  EXPECT_TRUE(rig);
  return *rig;
}

Override parse(std::string_view text) {
  auto o = Override::from_json(text);
  EXPECT_TRUE(o) << text << ": " << o.error().display();
  return o ? *o : Override{};
}

std::string failure(std::string_view text) {
  auto o = Override::from_json(text);
  EXPECT_FALSE(o) << text;
  if (o) return "";
  EXPECT_EQ(o.error().kind(), rw_core::ErrorKind::Parse);
  return o.error().context().at(0);
}

struct BuiltIn : ::testing::Test {
  void TearDown() override { overrides::replace_built_in_text(std::nullopt); }
};

TEST(Override, EmptyObjectSetsNothingAndAppliesAsAReadBack) {
  const Override o = parse(" {} ");
  EXPECT_EQ(o, Override{});
  FaceRig rig = sample_rig();
  const FaceRig before = rig;
  ASSERT_TRUE(o.apply(rig));
  EXPECT_EQ(rig, before);
}

TEST(Override, ReadingRefusesUnknownKeysDuplicatesAndNullMaps) {
  EXPECT_EQ(failure(R"({"rejected": true})")
                .rfind("face override: unknown field `rejected`, expected one of `reject`, `include`, `reason`, "
                       "`mouth_overlay`, `landmarks`, `tuning`, `eyeballs` at line 1",
                       0),
            0u);
  EXPECT_TRUE(parse(R"({"reject": true})").reject.value_or(false));
  EXPECT_EQ(failure(R"({"eyeballs": {"left": {"size": 1}}})")
                .rfind("face override: unknown field `size`, expected one of `back`, `medial`, `scale`", 0),
            0u);
  EXPECT_EQ(failure(R"({"reason": "a", "reason": "b"})").rfind("face override: duplicate field `reason`", 0), 0u);
  EXPECT_NE(failure(R"({"landmarks": null})"), "");
  EXPECT_NE(failure(R"({"tuning": null})"), "");
  EXPECT_NE(failure(R"({"eyeballs": null})"), "");
  EXPECT_NE(failure(R"({"landmarks": {"chin": {"pos": [1, 2]}}})"), "");
  EXPECT_NE(failure(R"({"reject": 1})"), "");
  EXPECT_NE(failure(R"({} [])"), "");
}

TEST(Override, LaterMapEntriesReplaceEarlierOnes) {
  const Override o = parse(R"({"landmarks": {"chin": {"confidence": 0.1}, "chin": {"pos": [1, 2, 3]}},
                               "eyeballs": {"left": {"back": 0.1}, "left": {"scale": 1.2}}})");
  ASSERT_EQ(o.landmarks.size(), 1u);
  EXPECT_FALSE(o.landmarks.at("chin").confidence);
  EXPECT_EQ(o.landmarks.at("chin").pos, (Vec3{1, 2, 3}));
  EXPECT_FALSE(o.eyeballs.at("left").back);
  EXPECT_EQ(o.eyeballs.at("left").scale, 1.2f);
}

TEST(Override, RecordsMayBeArraysWithMissingTrailingValues) {
  const Override o = parse(R"([true, null, "helmet", false, {"chin": [null, [0.5, 0.5]]}, [10]])");
  EXPECT_EQ(o.reject, true);
  EXPECT_EQ(o.reason, "helmet");
  EXPECT_EQ(o.mouth_overlay, false);
  EXPECT_EQ(o.landmarks.at("chin").uv, (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(o.tuning.jaw_degrees, 10.0f);
  EXPECT_FALSE(o.tuning.wide);
  EXPECT_NE(failure(R"([null, null, null, null, {}, [], {}, 1])"), "");
}

TEST(Override, ApplyEditsLandmarksTuningAndMouth) {
  const Override o = parse(R"({"landmarks": {"chin": {"pos": [0.5, 0.25, 2], "confidence": 1.7},
                                             "nose_tip": {"pos": null, "confidence": -3},
                                             "eye_left": {"uv": [0.125, 0.5]}},
                               "tuning": {"wide": 2, "brow": null},
                               "mouth_overlay": false})");
  FaceRig rig = sample_rig();
  const FaceRig before = rig;
  ASSERT_TRUE(o.apply(rig));
  EXPECT_EQ(rig.landmarks.chin.pos, (Vec3{0.5f, 0.25f, 2}));
  EXPECT_EQ(rig.landmarks.chin.confidence, 1.0f);
  EXPECT_EQ(rig.landmarks.nose_tip.pos, before.landmarks.nose_tip.pos);
  EXPECT_EQ(rig.landmarks.nose_tip.confidence, 0.0f);
  EXPECT_EQ(rig.landmarks.eye_left.uv, (Vec2{0.125f, 0.5f}));
  EXPECT_EQ(rig.tuning.wide, 2.0f);
  EXPECT_EQ(rig.tuning.brow, before.tuning.brow);
  EXPECT_EQ(rig.overlays->mouth_uv_half_width, (Vec2{0, 0}));
  EXPECT_EQ(rig.overlays->mouth_uv_centre, before.overlays->mouth_uv_centre);

  FaceRig bare = sample_rig();
  bare.overlays.reset();
  const FaceRig bare_before = bare;
  ASSERT_TRUE(parse(R"({"mouth_overlay": false})").apply(bare));
  EXPECT_EQ(bare, bare_before);
}

TEST(Override, ApplyFailuresLeaveTheRigUnchanged) {
  struct Case {
    const char* text;
    rw_core::ErrorKind kind;
    const char* line;
  };
  const Case cases[] = {
      {R"({"tuning": {"wide": 3}, "landmarks": {"nose": {"confidence": 1}}})", rw_core::ErrorKind::Schema,
       "face override: unknown landmark \"nose\""},
      {R"({"eyeballs": {"left": {"scale": 2}}})", rw_core::ErrorKind::Schema,
       "face override: bad eyeball edit \"left\""},
      {R"({"eyeballs": {"middle": {}}})", rw_core::ErrorKind::Schema, "face override: bad eyeball edit \"middle\""},
      {R"({"eyeballs": {"right": {"medial": -0.6}}})", rw_core::ErrorKind::Schema,
       "face override: bad eyeball edit \"right\""},
      {R"({"eyeballs": {"right": {"back": 1e39}}})", rw_core::ErrorKind::Schema,
       "face override: bad eyeball edit \"right\""},
      // An infinite position is written as null, which the read-back refuses.
      {R"({"landmarks": {"chin": {"pos": [1e39, 0, 0]}}})", rw_core::ErrorKind::Parse,
       "facerig: invalid type: null, expected f32 at line 40 column 12"},
  };
  for (const Case& c : cases) {
    FaceRig rig = sample_rig();
    const FaceRig before = rig;
    auto r = parse(c.text).apply(rig);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().kind(), c.kind) << c.text;
    EXPECT_EQ(r.error().context(), std::vector<std::string>{c.line}) << c.text;
    EXPECT_EQ(rig, before) << c.text;
  }
  FaceRig rig = sample_rig();
  EXPECT_TRUE(parse(R"({"eyeballs": {"left": {"back": -0.5, "medial": 0.5, "scale": 0.5}}})").apply(rig));
}

TEST(Override, EyeballOfOneSide) {
  const Override o = parse(R"({"eyeballs": {"left": {"back": -0.5}, "right": {"scale": null}}})");
  ASSERT_TRUE(o.eyeball(0));
  EXPECT_EQ(o.eyeball(0)->back, -0.5f);
  EXPECT_FALSE(o.eyeball(1));
  EXPECT_FALSE(o.eyeball(2));
  EXPECT_FALSE(Override{}.eyeball(0));
}

TEST(Override, CompactFormAndDebugText) {
  const Override empty;
  EXPECT_EQ(empty.to_compact_json(),
            R"({"reject":null,"include":null,"reason":null,"mouth_overlay":null,"landmarks":{},)"
            R"("tuning":{"jaw_degrees":null,"wide":null,"round":null,"close":null,"tuck":null,"brow":null},)"
            R"("eyeballs":{}})");
  const char* text = R"({"eyeballs": {"right": {"scale": 1}}, "reason": "a \"b\"",
                         "landmarks": {"mouth_left": {"confidence": 0.1}, "chin": {"uv": [1, 0.5]}}})";
  const Override a = parse(text);
  const Override b = parse(text);
  EXPECT_EQ(a.to_compact_json(),
            R"({"reject":null,"include":null,"reason":"a \"b\"","mouth_overlay":null,)"
            R"("landmarks":{"chin":{"pos":null,"uv":[1.0,0.5],"confidence":null},)"
            R"("mouth_left":{"pos":null,"uv":null,"confidence":0.1}},)"
            R"("tuning":{"jaw_degrees":null,"wide":null,"round":null,"close":null,"tuck":null,"brow":null},)"
            R"("eyeballs":{"right":{"back":null,"medial":null,"scale":1.0}}})");
  EXPECT_EQ(a.debug_text(), b.debug_text());
  EXPECT_EQ(Override::from_json(a.to_compact_json()).value(), a);
  Override c = a;
  c.eyeballs["right"].scale = 1.25f;
  EXPECT_NE(c.debug_text(), a.debug_text());
  EXPECT_NE(c.to_compact_json(), a.to_compact_json());
  EXPECT_EQ(empty.debug_text().rfind("Override { reject: None,", 0), 0u) << empty.debug_text();
}

TEST_F(BuiltIn, ShippedTableIsEmpty) {
  auto table = overrides::load_built_in(overrides::built_in_text());
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->empty());
  auto r = overrides::resolve("pcm_head_a", std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, Override{});
}

TEST_F(BuiltIn, UserRecordIsLaidOverTheBuiltInOne) {
  overrides::replace_built_in_text(R"({"head_a": {"reject": true, "reason": "helmet",
      "landmarks": {"chin": {"pos": [1, 2, 3], "confidence": 0.5}}, "mouth_overlay": false},
      "head_b": {"include": true}})");
  auto kept = overrides::resolve("head_a", R"({"reason": null, "landmarks": {"chin": {"confidence": 0.9}}})");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->reject, true);
  EXPECT_EQ(kept->reason, "helmet");
  EXPECT_EQ(kept->mouth_overlay, false);
  EXPECT_EQ(kept->landmarks.at("chin").pos, (Vec3{1, 2, 3}));
  EXPECT_EQ(kept->landmarks.at("chin").confidence, 0.9f);

  auto turned = overrides::resolve("head_a", R"({"reject": false, "tuning": {"close": 0.5}})");
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->reject, false);
  EXPECT_EQ(turned->tuning.close, 0.5f);

  auto other = overrides::resolve("head_c", std::nullopt);
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, Override{});

  auto bad_user = overrides::resolve("head_b", "{");
  ASSERT_FALSE(bad_user);
  EXPECT_EQ(bad_user.error().context().at(0).rfind("face override: ", 0), 0u);
}

TEST_F(BuiltIn, UnreadableTableFailsEveryHead) {
  overrides::replace_built_in_text(R"({"head_a": {"rejected": true}})");
  auto r = overrides::resolve("head_z", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), rw_core::ErrorKind::Parse);
  EXPECT_EQ(r.error().context().at(0).rfind("built-in overrides: unknown field `rejected`", 0), 0u);
  overrides::replace_built_in_text("[]");
  EXPECT_FALSE(overrides::resolve("head_z", std::nullopt));
}

}  // namespace
}  // namespace rw_face
