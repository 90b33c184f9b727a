#include <gtest/gtest.h>

#include "rw/scriptapi/outputs.hpp"

namespace rw_scriptapi {
namespace {

TEST(ScriptOut, DiagnosticPrintOfEveryShape) {
  using namespace outputs;
  struct Case {
    ScriptOut out;
    const char* text;
  };
  const Case cases[] = {
      {EndGame{}, "EndGame"},
      {BindPoint{12, 34}, "BindPoint { x: 12, y: 34 }"},
      {InfoText{"tag", "Hi \"you\"", 7, true},
       R"(InfoText { tag: "tag", text: "Hi \"you\"", colour: 7, clear_after_speech: true })"},
      {SetObject{1, 2, 3, 4, true, false}, "SetObject { x: 1, y: 2, object: 3, angle: 4, delete: true, kill: false }"},
      {SpecialSetObject{{{1, 2, 3, 4}, {5, 6, 7, 8}}}, "SpecialSetObject { objects: [[1, 2, 3, 4], [5, 6, 7, 8]] }"},
      {AttackWave{1, 2, 50}, "AttackWave { source_race: 1, target_race: 2, percent: 50 }"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_text(c.out), c.text);
}

TEST(ScriptOut, VariantNumbersFollowTheFixedOrder) {
  EXPECT_EQ(ScriptOut(outputs::InfoText{}).index(), 0u);
  EXPECT_EQ(ScriptOut(outputs::EndGame{}).index(), 4u);
  EXPECT_EQ(ScriptOut(outputs::SpecialSetObject{}).index(), 9u);
  EXPECT_EQ(ScriptOut(outputs::AnimType{}).index(), 15u);
  EXPECT_EQ(std::variant_size_v<ScriptOut>, 16u);
}

}  // namespace
}  // namespace rw_scriptapi
