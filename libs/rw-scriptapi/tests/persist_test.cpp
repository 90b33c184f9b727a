#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rw/scriptapi/persist.hpp"

namespace rw_scriptapi::persist {
namespace {

using rw_save::GdField;

GdField u32(std::uint32_t v) { return GdField{GdField::U32{v}}; }
GdField u16(std::uint16_t v) { return GdField{GdField::U16{v}}; }
GdField u8(std::uint8_t v) { return GdField{GdField::U8{v}}; }
GdField text(std::string_view t) {
  rw_save::WStr w;
  for (char c : t) w.units.push_back(static_cast<unsigned char>(c));
  return GdField{GdField::Text{w}};
}
GdField list(bool wide, std::vector<std::vector<GdField>> items) { return GdField{GdField::List{wide, std::move(items)}}; }

model::Node node_of(std::vector<Val> args, std::vector<double> numbers = {}) {
  model::Node n;
  n.args = std::move(args);
  n.numbers = std::move(numbers);
  return n;
}

const Step kInt{Op::Int, 0, 0, 0};
const Step kSigned{Op::Signed, 0, 0, 0};
const Step kShort{Op::Short, 0, 0, 0};

TEST(Layouts, IntegerStepsTruncateClampAndKeepTheLowBits) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Step step;
    double in;
    GdField out;
  };
  const Case cases[] = {
      {kInt, -1.0, u32(4294967295u)},
      {kInt, 1e300, u32(4294967295u)},
      {kInt, -1e300, u32(0)},
      {kInt, kNaN, u32(0)},
      {kInt, 7.9, u32(7)},
      {kShort, 70000.0, u16(4464)},
      {Step{Op::Byte, 0, 0, 0}, 300.0, u8(44)},
      {Step{Op::Scaled, 0, 0, 100}, 250.0, u16(2)},
      {Step{Op::Scaled, 0, 0, 100}, kNaN, u16(0)},
      {Step{Op::Scaled, 0, 0, 0}, 1e9, u16(65535)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(body_from_args(std::span(&c.step, 1), node_of({c.in})), std::vector<GdField>{c.out});
  }
}

TEST(Layouts, UnsignedAndSignedImportsOfTheSameField) {
  const std::vector<GdField> field = {u32(4294967295u)};
  model::Node n;
  args_from_body(std::span(&kInt, 1), field, n);
  EXPECT_EQ(n.args, std::vector<Val>{4294967295.0});
  args_from_body(std::span(&kSigned, 1), field, n);
  EXPECT_EQ(n.args, std::vector<Val>{-1.0});

  const Step scaled{Op::Scaled, 1, 0, 100};
  args_from_body(std::span(&scaled, 1), {u16(2)}, n);
  EXPECT_EQ(n.args, (std::vector<Val>{val::Nil{}, 200.0}));
}

TEST(Layouts, FloatStepKeepsTheSingleBits) {
  const Step f{Op::Float, 0, 0, 0};
  EXPECT_EQ(body_from_args(std::span(&f, 1), node_of({1.5})), std::vector<GdField>{u32(0x3FC00000)});
  EXPECT_EQ(body_from_args(std::span(&f, 1), node_of({std::string("x")})), std::vector<GdField>{u32(0)});
  EXPECT_EQ(body_from_args(std::span(&f, 1), node_of({-1e300})), std::vector<GdField>{u32(0xFF800000)});
  model::Node n;
  args_from_body(std::span(&f, 1), {u32(0x3FC00000)}, n);
  EXPECT_EQ(n.args, std::vector<Val>{1.5});
}

TEST(Layouts, MissingArgumentsTakeTheDefaults) {
  const ClassRow* effect = class_by_name("SetEffect");
  ASSERT_NE(effect, nullptr);
  const auto fields = body_from_args(effect->layout(), node_of({1.0, 2.0, 3.0, 4.0, 5.0}));
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields[5], u16(0));

  const Step steps[] = {{Op::IntOr, 3, 0, 1}, {Op::ByteOr, 3, 0, 0}, {Op::ByteOr, 3, 9, 0}, {Op::IntOr, 0, 0, 1}};
  EXPECT_EQ(body_from_args(steps, node_of({5.0})), (std::vector<GdField>{u32(1), u8(0), u8(9), u32(5)}));
}

TEST(Layouts, VariableSetWithTextOrNumber) {
  const ClassRow* row = class_by_name("DbVariableSet");
  ASSERT_NE(row, nullptr);
  const auto with_text = body_from_args(row->layout(), node_of({std::string("gate"), 1.0, std::string("open")}));
  EXPECT_EQ(with_text, (std::vector<GdField>{text("gate"), u8(2), text("open"), u32(0), u32(1)}));
  model::Node back;
  args_from_body(row->layout(), with_text, back);
  EXPECT_EQ(back.args, (std::vector<Val>{std::string("gate"), 1.0, std::string("open")}));

  const auto with_number = body_from_args(row->layout(), node_of({std::string("gate"), val::Nil{}, -3.0}));
  EXPECT_EQ(with_number, (std::vector<GdField>{text("gate"), u8(1), text(""), u32(4294967293u), u32(0)}));
  args_from_body(row->layout(), with_number, back);
  EXPECT_EQ(back.args, (std::vector<Val>{std::string("gate"), 0.0, -3.0}));
}

TEST(Layouts, NpcOrOwnFallsBackToTheScriptNpc) {
  const Step s{Op::NpcOrOwn, 0, 0, 0};
  model::Node n = node_of({0.0});
  n.script_npc = 12;
  EXPECT_EQ(body_from_args(std::span(&s, 1), n), std::vector<GdField>{u32(12)});
  n.args = {5.0};
  EXPECT_EQ(body_from_args(std::span(&s, 1), n), std::vector<GdField>{u32(5)});
}

TEST(Layouts, NumberListsClampAndGroup) {
  const ClassRow* spawn = class_by_name("FigureSpawn");
  ASSERT_NE(spawn, nullptr);
  const auto fields = body_from_args(spawn->layout(), node_of({}, {1, 70000, -5, 2.9, 3}));
  ASSERT_EQ(fields.size(), 13u);
  EXPECT_EQ(fields[11], u32(0));
  EXPECT_EQ(fields[12], list(false, {{u16(1)}, {u16(65535)}, {u16(0)}, {u16(2)}, {u16(3)}}));

  const ClassRow* special = class_by_name("SpecialSetObject");
  ASSERT_NE(special, nullptr);
  const auto objects = body_from_args(special->layout(), node_of({}, {1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(objects, std::vector<GdField>{list(true, {{u16(1), u16(2), u16(3), u16(4)}})});

  model::Node back;
  args_from_body(special->layout(), {list(true, {{u16(1), u16(2)}, {u8(3), u32(70000), u16(5)}})}, back);
  EXPECT_EQ(back.numbers, (std::vector<double>{1, 2, 3, 70000, 5}));
  args_from_body(spawn->layout(), fields, back);
  EXPECT_EQ(back.numbers, (std::vector<double>{1, 65535, 0, 2, 3}));
  args_from_body(std::span(spawn->layout()).last(1), {list(false, {{}, {u16(4)}})}, back);
  EXPECT_EQ(back.numbers, (std::vector<double>{0, 4}));
}

TEST(Layouts, TalkExportAndImport) {
  const ClassRow* row = class_by_name("Talk");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(body_from_args(row->layout(), node_of({})),
            (std::vector<GdField>{u32(0), text(""), text(""), u8(1), list(true, {})}));

  model::Node n;
  n.talk = Talk{TalkLine{"t", "Hello", 300},
                {TalkAnswer{TalkLine{"a1", "No", 0}, 4, false}, TalkAnswer{TalkLine{"a2", "Yes", 1}, 9, true}}};
  const auto fields = body_from_args(row->layout(), n);
  const std::vector<GdField> expected = {
      u32(9), text("t"), text("Hello"), u8(255),
      list(true, {{u32(4), text("a1"), text("No"), u8(1)}, {u32(9), text("a2"), text("Yes"), u8(2)}})};
  EXPECT_EQ(fields, expected);
  EXPECT_EQ(talk_fields(n), expected);

  model::Node back;
  back.args = {1.0};
  args_from_body(row->layout(), fields, back);
  EXPECT_TRUE(back.args.empty());
  ASSERT_TRUE(back.talk.has_value());
  EXPECT_EQ(back.talk->line, (TalkLine{"t", "Hello", 254}));
  ASSERT_EQ(back.talk->answers.size(), 2u);
  EXPECT_EQ(back.talk->answers[0], (TalkAnswer{TalkLine{"a1", "No", 0}, 4, false}));
  EXPECT_EQ(back.talk->answers[1], (TalkAnswer{TalkLine{"a2", "Yes", 1}, 9, true}));

  // A flagged id of 0 flags no answer, not even one whose id is 0.
  args_from_body(row->layout(), {u32(0), text("t"), u8(5), u8(0), list(true, {{u32(0)}, {}})}, back);
  EXPECT_EQ(back.talk->line, (TalkLine{"t", "", 0}));
  ASSERT_EQ(back.talk->answers.size(), 2u);
  EXPECT_FALSE(back.talk->answers[0].flag || back.talk->answers[1].flag);
  EXPECT_EQ(back.talk->answers[1], (TalkAnswer{}));

  args_from_body(row->layout(), {}, back);
  EXPECT_EQ(back.talk, Talk{});
}

TEST(Layouts, ItemFlagsReadTwoArgumentsAndImportAsTheThird) {
  const ClassRow* row = class_by_name("TransferItem");
  ASSERT_NE(row, nullptr);
  const auto fields = body_from_args(row->layout(), node_of({3.0, 4.0, val::Nil{}, 6.0}));
  EXPECT_EQ(fields, (std::vector<GdField>{u32(0), u16(3), u16(4), u8(3), u16(6)}));
  EXPECT_EQ(body_from_args(row->layout(), node_of({std::string("1"), 4.0}))[3], u8(2));
  model::Node back;
  args_from_body(row->layout(), fields, back);
  EXPECT_EQ(back.args, (std::vector<Val>{3.0, 4.0, 3.0, 6.0}));
}

TEST(Layouts, ImportPairsStepsWithFieldsAndReadsWrongKindsAsZero) {
  const ClassRow* row = class_by_name("CutSceneText");  // int, text, text, byte
  ASSERT_NE(row, nullptr);
  model::Node back;
  back.args = {std::string("old"), 1.0, 2.0, 3.0, 4.0};
  args_from_body(row->layout(), {text("x"), u32(5)}, back);
  EXPECT_EQ(back.args, (std::vector<Val>{0.0, std::string("")}));
  args_from_body(row->layout(), {u8(1), text("a"), text("b"), u8(2), u8(99)}, back);
  EXPECT_EQ(back.args, (std::vector<Val>{1.0, std::string("a"), std::string("b"), 2.0}));
}

TEST(Layouts, TextStepsRoundTripUnicode) {
  const Step s{Op::Text, 0, 0, 0};
  const std::string t = "caf\u00e9 \U0001F600";
  const auto fields = body_from_args(std::span(&s, 1), node_of({t}));
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(std::get<GdField::Text>(fields[0].value).value.units,
            (std::vector<std::uint16_t>{'c', 'a', 'f', 0xE9, ' ', 0xD83D, 0xDE00}));
  EXPECT_EQ(body_from_args(std::span(&s, 1), node_of({2.0})), std::vector<GdField>{text("")});
}

TEST(ClassTable, LookupsByNameAndByKindAndTag) {
  const auto table = class_table();
  ASSERT_EQ(table.size(), kClassCount);
  std::size_t conditions = 0;
  for (const ClassRow& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(class_by_name(row.name), &row);
    EXPECT_EQ(class_by_tag(row.kind, row.tag), &row);
    EXPECT_FALSE(row.layout().empty() && row.step_count != 0);
    if (row.kind == NodeKind::Condition) {
      ++conditions;
    } else {
      EXPECT_EQ(row.interval, 0u);
    }
  }
  EXPECT_EQ(conditions, 44u);
  EXPECT_EQ(class_by_tag(NodeKind::Condition, 8)->name, "FigureInRangeCircle");
  EXPECT_EQ(class_by_tag(NodeKind::Action, 8)->name, "FigureChangeEquip");
  EXPECT_EQ(class_by_tag(NodeKind::Condition, 27), nullptr);
  EXPECT_EQ(class_by_tag(NodeKind::Condition, 28), nullptr);
  EXPECT_EQ(class_by_name("CGdsFigureAlive"), nullptr);
  EXPECT_EQ(class_by_name("figurealive"), nullptr);

  // Layouts make one field per step and five for the talk.
  const model::Node empty;
  EXPECT_EQ(body_from_args(class_by_name("FigureGoto")->layout(), empty).size(), 6u);
  EXPECT_EQ(body_from_args(class_by_name("Talk")->layout(), empty).size(), 5u);
  EXPECT_TRUE(body_from_args(class_by_name("EndGame")->layout(), empty).empty());
}

}  // namespace
}  // namespace rw_scriptapi::persist
