#include "rw/face/rig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rig_files.hpp"

namespace rw_face {
namespace {

using nlohmann::json;
using testing::rig_json;

rw_core::Result<FaceRig> read(const json& j) { return FaceRig::from_json(j.dump()); }

std::string only_line(const rw_core::Error& e) {
  EXPECT_EQ(e.context().size(), 1u);
  return e.context().empty() ? "" : e.context()[0];
}

TEST(FaceRig, ReadsEveryFieldOfAValidRig) {
  auto rig = read(rig_json());
  ASSERT_TRUE(rig) << rig.error().display();
  EXPECT_EQ(rig->mesh, "pcm_head_a");
  EXPECT_EQ(rig->source_hash, 18446744073709551615ull);
  EXPECT_EQ(rig->face_submesh, 2u);
  EXPECT_EQ(rig->face_texture, "pcm_face_a");
  EXPECT_EQ(rig->frame.forward, (Vec3{0, -1, 0}));
  EXPECT_FLOAT_EQ(rig->head_width, 0.3f);
  EXPECT_FLOAT_EQ(rig->landmarks.chin.pos[0], 0.25f);
  EXPECT_FLOAT_EQ(rig->landmarks.jaw_pivot.pos[0], 1.25f);
  ASSERT_TRUE(rig->overlays);
  EXPECT_FLOAT_EQ(rig->overlays->eye_right_uv[2], 0.02f);
  EXPECT_FLOAT_EQ(rig->tuning.jaw_degrees, 12.0f);
  EXPECT_EQ(rig->finder_version, 6u);
}

TEST(FaceRig, OptionalValuesMissingOrNullReadAbsentAndAreWrittenAsNull) {
  for (bool as_null : {false, true}) {
    json j = rig_json();
    if (as_null) {
      j["overlays"] = nullptr;
      j["face_texture"] = nullptr;
      j["landmarks"]["chin"]["uv"] = nullptr;
    } else {
      j.erase("overlays");
      j.erase("face_texture");
      j["landmarks"]["chin"].erase("uv");
    }
    auto rig = read(j);
    ASSERT_TRUE(rig) << rig.error().display();
    EXPECT_FALSE(rig->overlays);
    EXPECT_FALSE(rig->face_texture);
    EXPECT_FALSE(rig->landmarks.chin.uv);
    const json back = json::parse(*rig->to_json());
    EXPECT_TRUE(back.at("overlays").is_null());
    EXPECT_TRUE(back.at("face_texture").is_null());
    EXPECT_TRUE(back.at("landmarks").at("chin").at("uv").is_null());
  }
}

TEST(FaceRig, UnknownKeysAreSkippedWithTheirValues) {
  json j = rig_json();
  j["extra"] = {{"landmarks", {{"deep", {1, 2, {{"x", nullptr}}}}}}};
  j["landmarks"]["chin"]["note"] = "hand placed";
  EXPECT_TRUE(read(j));
}

TEST(FaceRig, RefusalsCarryTheirKindAndLine) {
  struct Case {
    const char* what;
    void (*edit)(json&);
    rw_core::ErrorKind kind;
    const char* line_start;
  };
  const Case cases[] = {
      {"version 2", [](json& j) { j["version"] = 2; }, rw_core::ErrorKind::Unsupported,
       "facerig: version 2, this build reads 1"},
      {"version 1.0", [](json& j) { j["version"] = 1.0; }, rw_core::ErrorKind::Parse, "facerig: invalid type"},
      {"version -1", [](json& j) { j["version"] = -1; }, rw_core::ErrorKind::Parse, "facerig: invalid type"},
      {"version beyond u32", [](json& j) { j["version"] = 4294967297ull; }, rw_core::ErrorKind::Parse,
       "facerig: invalid value"},
      {"pos 1e39", [](json& j) { j["landmarks"]["mouth_left"]["pos"][1] = 1e39; }, rw_core::ErrorKind::Schema,
       "facerig: non-finite landmark"},
      {"head width 0", [](json& j) { j["head_width"] = 0; }, rw_core::ErrorKind::Schema,
       "facerig: non-finite landmark"},
      {"head width -1", [](json& j) { j["head_width"] = -1.5; }, rw_core::ErrorKind::Schema,
       "facerig: non-finite landmark"},
      {"no confidence", [](json& j) { j["landmarks"]["chin"].erase("confidence"); }, rw_core::ErrorKind::Parse,
       "facerig: missing field `confidence`"},
      {"pos of two",
       [](json& j) {
         j["landmarks"]["chin"]["pos"] = {1, 2};
       },
       rw_core::ErrorKind::Parse, "facerig: invalid length 2"},
      {"pos of four",
       [](json& j) {
         j["landmarks"]["chin"]["pos"] = {1, 2, 3, 4};
       },
       rw_core::ErrorKind::Parse, "facerig: invalid length 4"},
      {"source hash as text", [](json& j) { j["source_hash"] = "1"; }, rw_core::ErrorKind::Parse,
       "facerig: invalid type"},
      {"no tuning", [](json& j) { j.erase("tuning"); }, rw_core::ErrorKind::Parse, "facerig: missing field `tuning`"},
  };
  for (const Case& c : cases) {
    json j = rig_json();
    c.edit(j);
    auto rig = read(j);
    ASSERT_FALSE(rig) << c.what;
    EXPECT_EQ(rig.error().kind(), c.kind) << c.what;
    EXPECT_EQ(only_line(rig.error()).rfind(c.line_start, 0), 0u) << c.what << ": " << rig.error().display();
  }
}

TEST(FaceRig, ChecksOnlyPositionsAndHeadWidth) {
  json j = rig_json();
  j["landmarks"]["chin"]["uv"][0] = 1e39;
  j["landmarks"]["chin"]["confidence"] = 7;
  j["tuning"]["wide"] = 1e39;
  j["frame"]["up"][2] = 1e39;
  auto rig = read(j);
  ASSERT_TRUE(rig) << rig.error().display();
  EXPECT_TRUE(std::isinf((*rig->landmarks.chin.uv)[0]));
  EXPECT_EQ(rig->landmarks.chin.confidence, 7.0f);
}

TEST(FaceRig, SyntaxAndStructureMessages) {
  json dup = rig_json();
  const std::string chin = dup["landmarks"]["chin"].dump();
  std::string text = dup.dump();
  const auto at = text.find("\"chin\":");
  text.insert(at, "\"chin\":" + chin + ",");
  auto rig = FaceRig::from_json(text);
  ASSERT_FALSE(rig);
  EXPECT_EQ(only_line(rig.error()).rfind("facerig: duplicate field `chin`", 0), 0u);

  auto broken = FaceRig::from_json("{\n  \"version\": 1,\n  oops }");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), rw_core::ErrorKind::Parse);
  EXPECT_NE(only_line(broken.error()).find("line 3"), std::string::npos) << broken.error().display();

  EXPECT_FALSE(FaceRig::from_json(rig_json().dump() + " {}"));
  EXPECT_TRUE(FaceRig::from_json("  " + rig_json().dump() + "\n\t"));

  json short_frame = rig_json();
  short_frame["frame"] = {{1, 0, 0}, {0, 0, 1}};
  auto s = read(short_frame);
  ASSERT_FALSE(s);
  EXPECT_EQ(only_line(s.error()).rfind("facerig: invalid length 2, expected struct FaceFrame with 3 elements", 0), 0u);
}

TEST(FaceRig, RecordsMayBeArraysOfTheirValues) {
  json j = rig_json();
  j["frame"] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  j["tuning"] = {12, 1, 1, 1, 0.5, 1};
  j["landmarks"]["chin"] = {{1, 2, 3}, nullptr, 0.5};
  auto rig = read(j);
  ASSERT_TRUE(rig) << rig.error().display();
  EXPECT_EQ(rig->landmarks.chin.pos, (Vec3{1.0f, 2.0f, 3.0f}));
  EXPECT_FALSE(rig->landmarks.chin.uv);
  EXPECT_EQ(rig->tuning.tuck, 0.5f);
  j["tuning"] = {12, 1, 1, 1, 0.5, 1, 7};
  EXPECT_FALSE(read(j));
}

TEST(FaceRig, WrittenFormIsPrettyOrderedAndReadsBackEqual) {
  auto rig = read(rig_json());
  ASSERT_TRUE(rig);
  rig->tuning.jaw_degrees = 0.1f;
  auto text = rig->to_json();
  ASSERT_TRUE(text);
  EXPECT_EQ(
      text->rfind("{\n  \"version\": 1,\n  \"mesh\": \"pcm_head_a\",\n  \"source_hash\": 18446744073709551615,", 0),
      0u);
  EXPECT_NE(text->find("\"right\": [\n      1.0,\n      0.0,\n      0.0\n    ],"), std::string::npos) << *text;
  EXPECT_NE(text->find("\"jaw_degrees\": 0.1,"), std::string::npos);
  EXPECT_EQ(text->back(), '}');
  const std::string keys[] = {"version",    "mesh",      "source_hash", "face_submesh", "face_texture",  "frame",
                              "head_width", "landmarks", "overlays",    "tuning",       "finder_version"};
  std::size_t last = 0;
  for (const auto& k : keys) {
    const auto at = text->find("\n  \"" + k + "\"");
    ASSERT_NE(at, std::string::npos) << k;
    EXPECT_GT(at, last) << k;
    last = at;
  }
  auto back = FaceRig::from_json(*text);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, *rig);
}

TEST(FaceRig, NonFiniteValuesAreWrittenAsNullAndNoLongerRead) {
  auto rig = read(rig_json());
  ASSERT_TRUE(rig);
  rig->landmarks.eye_left.confidence = std::numeric_limits<float>::quiet_NaN();
  auto text = rig->to_json();
  ASSERT_TRUE(text);
  EXPECT_TRUE(json::parse(*text)["landmarks"]["eye_left"]["confidence"].is_null());
  auto back = FaceRig::from_json(*text);
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().kind(), rw_core::ErrorKind::Parse);
}

}  // namespace
}  // namespace rw_face
