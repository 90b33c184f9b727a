#include "rw/face/synth.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using rw_core::ErrorKind;
using rw_face::synth::ClassPose;
using rw_face::synth::Ids;
using rw_face::synth::PoseLibrary;
using rw_face::synth::shape_index;
using rw_face::track::Class;

std::size_t at(const char* name) { return shape_index(name).value(); }

TEST(ShapeList, PositionsByExactName) {
  EXPECT_EQ(rw_face::synth::kShapeNames.size(), 59u);
  EXPECT_EQ(shape_index("browDown_L"), 0u);
  EXPECT_EQ(shape_index("jawOpen"), 28u);
  EXPECT_EQ(shape_index("mouthClose"), 30u);
  EXPECT_EQ(shape_index("noseSneer_R"), 54u);
  EXPECT_EQ(shape_index("tongueTipUp"), 55u);
  EXPECT_EQ(shape_index("tongueOut"), 58u);
  for (const std::string& missing :
       {std::string(), std::string("JawOpen"), std::string("jawopen"), std::string("jawOpen "),
        std::string("mouthSmile"), std::string("tongueOut\0", 10)})
    EXPECT_EQ(shape_index(missing), std::nullopt) << missing;
  // Every name finds its own position.
  for (std::size_t i = 0; i < rw_face::synth::kShapeNames.size(); ++i)
    EXPECT_EQ(shape_index(rw_face::synth::kShapeNames[i]), i);
}

TEST(ShapeList, IdsResolveToTheFixedPositions) {
  const Ids ids = Ids::resolve();
  const std::vector<std::size_t> got = {
      ids.mouth_press_l,  ids.mouth_press_r,   ids.mouth_smile_l,   ids.mouth_smile_r,   ids.cheek_squint_l,
      ids.cheek_squint_r, ids.brow_inner_up_l, ids.brow_inner_up_r, ids.brow_outer_up_l, ids.brow_outer_up_r,
      ids.eye_blink_l,    ids.eye_blink_r,     ids.eye_look_out_l,  ids.eye_look_out_r,  ids.eye_look_in_l,
      ids.eye_look_in_r,  ids.eye_look_up_l,   ids.eye_look_up_r,   ids.eye_look_down_l, ids.eye_look_down_r,
      ids.mouth_funnel,   ids.mouth_pucker,    ids.jaw_open,        ids.mouth_close};
  EXPECT_EQ(got, (std::vector<std::size_t>{39, 40, 47, 48, 10, 11, 2,  3,  4,  5,  12, 13,
                                           18, 19, 16, 17, 20, 21, 14, 15, 35, 41, 28, 30}));
}

TEST(ShapeList, GazeHold) {
  struct Case {
    float x, hold, ease;
  };
  for (const Case& c :
       {Case{0.2f, 1, 0}, Case{0.5f, 1, 0}, Case{0.75f, 0.5f, 0.25f}, Case{1, 0, 1}, Case{3, 0, 1}, Case{-2, 1, 0}}) {
    const auto [hold, ease] = rw_face::synth::gaze_hold(c.x);
    EXPECT_FLOAT_EQ(hold, c.hold) << c.x;
    EXPECT_FLOAT_EQ(ease, c.ease) << c.x;
  }
  const auto [hold, ease] = rw_face::synth::gaze_hold(std::nanf(""));
  EXPECT_TRUE(std::isnan(hold) && std::isnan(ease));
}

TEST(MouthClass, LabelsInOrder) {
  std::vector<std::string> labels;
  for (std::size_t k = 0; k < Class::count; ++k) labels.emplace_back(Class(static_cast<Class::Value>(k)).label());
  EXPECT_EQ(labels, (std::vector<std::string>{"rest", "MBP", "FV", "TH", "TDN", "L", "SZ", "SH", "KG", "R", "W", "AA",
                                              "AE", "EH", "IY", "OH", "UW", "ER"}));
  EXPECT_EQ(Class::label(Class::ER), "ER");
}

// ---- the built-in library ----

struct Row {
  const char* label;
  float jaw, strength, rise_ms, fall_ms;
  std::vector<std::pair<const char*, float>> shapes;
};

// The built-in poses, as the tuning table gives them.
const std::vector<Row>& table() {
  // clang-format off
  static const std::vector<Row> rows = {
      {"rest", 0.0f, 0.0f, 80, 100, {{"mouthClose", 0.05f}}},
      {"MBP", 0.0f, 1.0f, 30, 45, {{"mouthClose", 0.9f}, {"mouthPress_L", 0.55f}, {"mouthPress_R", 0.55f}, {"mouthRollLower", 0.15f}, {"mouthShrugUpper", 0.12f}}},
      {"FV", 0.06f, 1.0f, 45, 60, {{"mouthLowerDown_L", 0.2f}, {"mouthLowerDown_R", 0.2f}, {"mouthPress_L", 0.1f}, {"mouthPress_R", 0.1f}, {"mouthRollLower", 0.6f}, {"mouthShrugUpper", 0.15f}}},
      {"TH", 0.16f, 0.7f, 55, 70, {{"mouthFunnel", 0.1f}, {"mouthLowerDown_L", 0.2f}, {"mouthLowerDown_R", 0.2f}, {"mouthUpperUp_L", 0.12f}, {"mouthUpperUp_R", 0.12f}, {"tongueTipUp", 0.15f}, {"tongueTipOut", 0.5f}}},
      {"TDN", 0.12f, 0.25f, 40, 55, {{"mouthLowerDown_L", 0.05f}, {"mouthLowerDown_R", 0.05f}, {"mouthShrugUpper", 0.06f}, {"tongueTipUp", 0.35f}}},
      {"L", 0.18f, 0.35f, 50, 65, {{"mouthFunnel", 0.1f}, {"mouthLowerDown_L", 0.08f}, {"mouthLowerDown_R", 0.08f}, {"tongueTipUp", 0.55f}, {"tongueOut", 0.1f}}},
      {"SZ", 0.06f, 0.35f, 55, 70, {{"mouthSmile_L", 0.1f}, {"mouthSmile_R", 0.1f}, {"mouthStretch_L", 0.4f}, {"mouthStretch_R", 0.4f}, {"mouthUpperUp_L", 0.12f}, {"mouthUpperUp_R", 0.12f}}},
      {"SH", 0.12f, 0.6f, 70, 85, {{"mouthFunnel", 0.45f}, {"mouthPucker", 0.35f}, {"mouthRollUpper", 0.1f}, {"mouthShrugUpper", 0.15f}}},
      {"KG", 0.16f, 0.25f, 45, 60, {{"mouthFunnel", 0.05f}, {"mouthLowerDown_L", 0.08f}, {"mouthLowerDown_R", 0.08f}, {"tongueBackUp", 0.5f}}},
      {"R", 0.12f, 0.35f, 60, 75, {{"mouthFunnel", 0.2f}, {"mouthPucker", 0.1f}, {"tongueTipUp", 0.15f}, {"tongueBackUp", 0.2f}}},
      {"W", 0.1f, 0.8f, 120, 100, {{"mouthFunnel", 0.55f}, {"mouthPucker", 0.55f}, {"mouthShrugUpper", 0.1f}}},
      {"AA", 0.85f, 1.0f, 70, 65, {{"jawForward", 0.05f}, {"mouthLowerDown_L", 0.3f}, {"mouthLowerDown_R", 0.3f}}},
      {"AE", 0.55f, 1.0f, 70, 65, {{"mouthLowerDown_L", 0.15f}, {"mouthLowerDown_R", 0.15f}, {"mouthStretch_L", 0.25f}, {"mouthStretch_R", 0.25f}}},
      {"EH", 0.4f, 0.9f, 65, 65, {{"mouthSmile_L", 0.08f}, {"mouthSmile_R", 0.08f}, {"mouthStretch_L", 0.2f}, {"mouthStretch_R", 0.2f}}},
      {"IY", 0.2f, 0.9f, 60, 60, {{"mouthSmile_L", 0.2f}, {"mouthSmile_R", 0.2f}, {"mouthStretch_L", 0.55f}, {"mouthStretch_R", 0.55f}, {"mouthUpperUp_L", 0.15f}, {"mouthUpperUp_R", 0.15f}}},
      {"OH", 0.6f, 1.0f, 120, 65, {{"mouthFunnel", 0.45f}, {"mouthLowerDown_L", 0.2f}, {"mouthLowerDown_R", 0.2f}, {"mouthPucker", 0.2f}}},
      {"UW", 0.2f, 1.0f, 120, 60, {{"mouthFunnel", 0.4f}, {"mouthPucker", 0.65f}, {"mouthShrugUpper", 0.1f}}},
      {"ER", 0.34f, 0.8f, 90, 70, {{"mouthFunnel", 0.15f}, {"mouthPucker", 0.1f}, {"mouthStretch_L", 0.15f}, {"mouthStretch_R", 0.15f}, {"tongueBackUp", 0.15f}}},
  };
  // clang-format on
  return rows;
}

TEST(PoseLibrary, BuiltinEqualsTheTuningTable) {
  auto lib = PoseLibrary::builtin();
  ASSERT_TRUE(lib.ok()) << lib.error().display();
  ASSERT_EQ(lib->classes.size(), 18u);
  for (std::size_t k = 0; k < 18; ++k) {
    const Row& row = table()[k];
    const ClassPose& pose = lib->classes[k];
    SCOPED_TRACE(row.label);
    EXPECT_EQ(pose.class_.label(), row.label);
    EXPECT_EQ(pose.jaw, row.jaw);
    EXPECT_EQ(pose.strength, row.strength);
    EXPECT_EQ(pose.rise, row.rise_ms / 1000.0f);
    EXPECT_EQ(pose.fall, row.fall_ms / 1000.0f);
    std::vector<std::pair<std::size_t, float>> expected;
    for (const auto& [name, weight] : row.shapes) expected.emplace_back(at(name), weight);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pose.shapes, expected);
  }
  EXPECT_EQ(lib->rest, lib->classes[0]);
  EXPECT_EQ(lib->ids, Ids::resolve());

  // The two poses the face animation leans on most, spelled out.
  EXPECT_EQ(lib->rest.shapes, (std::vector<std::pair<std::size_t, float>>{{30, 0.05f}}));
  const ClassPose& mbp = lib->classes[Class::MBP];
  EXPECT_EQ(mbp.shapes, (std::vector<std::pair<std::size_t, float>>{
                            {30, 0.9f}, {39, 0.55f}, {40, 0.55f}, {43, 0.15f}, {46, 0.12f}}));
  EXPECT_FLOAT_EQ(mbp.rise, 0.03f);
  EXPECT_FLOAT_EQ(mbp.fall, 0.045f);

  // The text explains itself in 22 lines and writes its classes in class order.
  const json text = json::parse(PoseLibrary::builtin_text());
  EXPECT_EQ(text["version"], 1);
  EXPECT_EQ(text["about"].size(), 22u);
  for (std::size_t k = 0; k < 18; ++k) EXPECT_EQ(text["classes"][k]["class"], table()[k].label);
}

// ---- reading library texts ----

json builtin_json() { return json::parse(PoseLibrary::builtin_text()); }

std::pair<ErrorKind, std::vector<std::string>> failure_of(const std::string& text) {
  auto r = PoseLibrary::parse(text);
  if (r.ok()) return {ErrorKind::Internal, {"<succeeded>"}};
  return {r.error().kind(), r.error().context()};
}

json& class_entry(json& lib, const char* label) {
  for (auto& c : lib["classes"])
    if (c["class"] == label) return c;
  throw std::runtime_error("no class");
}

TEST(PoseLibrary, OrderOfClassesDoesNotMatter) {
  json moved = builtin_json();
  json th = moved["classes"][Class::TH];
  moved["classes"].erase(moved["classes"].begin() + Class::TH);
  moved["classes"].push_back(th);
  auto a = PoseLibrary::parse(moved.dump());
  ASSERT_TRUE(a.ok()) << a.error().display();
  EXPECT_EQ(*a, *PoseLibrary::builtin());
}

TEST(PoseLibrary, AcceptsTheEdgesOfEveryRange) {
  json lib = builtin_json();
  json& rest = class_entry(lib, "rest");
  rest["jaw"] = 1;
  rest["strength"] = 2.0;
  rest["rise_ms"] = 1;
  rest["fall_ms"] = 400;
  rest["shapes"] = {{"mouthClose", -0.0}, {"jawOpen", 1}, {"tongueOut", 0}};
  rest["extra"] = "not read";
  lib["unknown"] = {1, 2, 3};
  auto r = PoseLibrary::parse(lib.dump());
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->rest.jaw, 1.0f);
  EXPECT_EQ(r->rest.rise, 0.001f);
  EXPECT_EQ(r->rest.fall, 0.4f);
  EXPECT_EQ(r->rest.shapes, (std::vector<std::pair<std::size_t, float>>{{28, 1.0f}, {30, 0.0f}, {58, 0.0f}}));

  class_entry(lib, "W")["shapes"] = json::object();
  r = PoseLibrary::parse(lib.dump());
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_TRUE(r->classes[Class::W].shapes.empty());
}

TEST(PoseLibrary, RefusesEachBrokenRule) {
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"version 2", [](json& j) { j["version"] = 2; }, "visemes: version Some(2), expected 1"},
      {"version 1.0", [](json& j) { j["version"] = 1.0; }, "visemes: version None, expected 1"},
      {"version -1", [](json& j) { j["version"] = -1; }, "visemes: version None, expected 1"},
      {"no version", [](json& j) { j.erase("version"); }, "visemes: version None, expected 1"},
      {"no classes", [](json& j) { j.erase("classes"); }, "visemes: no classes array"},
      {"classes object", [](json& j) { j["classes"] = json::object(); }, "visemes: no classes array"},
      {"19 classes", [](json& j) { j["classes"].push_back(j["classes"][0]); }, "visemes: 19 classes, expected 18"},
      {"17 classes", [](json& j) { j["classes"].erase(j["classes"].begin()); }, "visemes: 17 classes, expected 18"},
      {"label in lower case", [](json& j) { class_entry(j, "TH")["class"] = "th"; }, "visemes: class TH missing"},
      {"label not text", [](json& j) { class_entry(j, "KG")["class"] = 8; }, "visemes: class KG missing"},
      {"entry not an object", [](json& j) { j["classes"][Class::ER] = json::array({"ER"}); },
       "visemes: class ER missing"},
      {"no jaw", [](json& j) { class_entry(j, "AA").erase("jaw"); }, "visemes: AA has no jaw"},
      {"jaw text", [](json& j) { class_entry(j, "AA")["jaw"] = "0.5"; }, "visemes: AA has no jaw"},
      {"jaw 1.01", [](json& j) { class_entry(j, "AA")["jaw"] = 1.01; }, "visemes: AA jaw = 1.01, expected 0..1"},
      {"jaw -0.5", [](json& j) { class_entry(j, "AA")["jaw"] = -0.5; }, "visemes: AA jaw = -0.5, expected 0..1"},
      {"jaw huge", [](json& j) { class_entry(j, "AA")["jaw"] = 1e300; }, "visemes: AA jaw = inf, expected 0..1"},
      {"strength 2.5", [](json& j) { class_entry(j, "SZ")["strength"] = 2.5; },
       "visemes: SZ strength = 2.5, expected 0..2"},
      {"rise_ms 0", [](json& j) { class_entry(j, "MBP")["rise_ms"] = 0; }, "visemes: MBP rise_ms = 0, expected 1..400"},
      {"fall_ms 401", [](json& j) { class_entry(j, "MBP")["fall_ms"] = 401; },
       "visemes: MBP fall_ms = 401, expected 1..400"},
      {"no fall_ms", [](json& j) { class_entry(j, "MBP").erase("fall_ms"); }, "visemes: MBP has no fall_ms"},
      {"shapes array", [](json& j) { class_entry(j, "OH")["shapes"] = json::array(); }, "visemes: OH has no shapes"},
      {"no shapes", [](json& j) { class_entry(j, "OH").erase("shapes"); }, "visemes: OH has no shapes"},
      {"sideless shape", [](json& j) { class_entry(j, "IY")["shapes"]["mouthSmile"] = 0.2; },
       "visemes: IY names shape mouthSmile"},
      {"capital J", [](json& j) { class_entry(j, "IY")["shapes"]["JawOpen"] = 0.2; },
       "visemes: IY names shape JawOpen"},
      {"weight 1.2", [](json& j) { class_entry(j, "UW")["shapes"]["mouthPucker"] = 1.2; },
       "visemes: UW mouthPucker = 1.2, expected 0..1"},
      {"weight text", [](json& j) { class_entry(j, "UW")["shapes"]["mouthPucker"] = "high"; },
       "visemes: UW mouthPucker = NaN, expected 0..1"},
      {"weight negative", [](json& j) { class_entry(j, "UW")["shapes"]["mouthPucker"] = -0.01; },
       "visemes: UW mouthPucker = -0.01, expected 0..1"},
      // The first bad shape in byte order is named: capitals sort first.
      {"two bad shapes",
       [](json& j) {
         class_entry(j, "UW")["shapes"]["mouthPucker"] = 2;
         class_entry(j, "UW")["shapes"]["Xyz"] = 0;
       },
       "visemes: UW names shape Xyz"},
      // Classes are checked in class order, whatever the order of the text.
      {"class order",
       [](json& j) {
         class_entry(j, "ER")["jaw"] = 5;
         class_entry(j, "FV")["jaw"] = 5;
       },
       "visemes: FV jaw = 5, expected 0..1"},
  };
  for (const auto& c : cases) {
    json lib = builtin_json();
    c.edit(lib);
    EXPECT_EQ(failure_of(lib.dump()), std::make_pair(ErrorKind::Parse, std::vector<std::string>{c.message})) << c.name;
  }

  // A 19th class is refused by count even when every label is there once more.
  json doubled = builtin_json();
  doubled["classes"].push_back(class_entry(doubled, "TH"));
  EXPECT_EQ(failure_of(doubled.dump()).second, std::vector<std::string>{"visemes: 19 classes, expected 18"});
}

TEST(PoseLibrary, RefusesTextThatIsNotJson) {
  for (const std::string& text : {std::string(""), std::string("{\"version\": 1"), std::string("[1] x"),
                                  std::string("{}\0\0", 4), std::string(300, '[')}) {
    const auto [kind, lines] = failure_of(text);
    EXPECT_EQ(kind, ErrorKind::Parse);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("visemes: ", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), 10u);
  }
  // Not an object at all: no version.
  EXPECT_EQ(failure_of("[1, 2]").second, std::vector<std::string>{"visemes: version None, expected 1"});
}

}  // namespace
