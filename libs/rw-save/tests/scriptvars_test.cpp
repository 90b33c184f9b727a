// Script variables and the quest book.
#include <gtest/gtest.h>

#include "rw/save/scriptvars.hpp"
#include "rw/save/testkit/fixture.hpp"

namespace rw_save {
namespace {

using testkit::Builder;
using Units = std::vector<std::uint16_t>;

// One row: scope, name, type byte, integer, string value.
Builder& row(Builder& b, std::uint32_t scope, const Units& name, std::uint8_t kind, std::uint32_t value,
             const Units& text) {
  return b.u32(scope).text(name).u8(kind).u32(value).text(text);
}

const Units kName = {'g', 'o', 'l', 'd'};

TEST(SaveScriptVars, RowsReadInOrderAndTrailingBytesAreIgnored) {
  auto empty = ScriptVarTable::decode(Bytes(4, 0));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->rows.empty());

  Builder b;
  b.u32(2);
  row(b, 0, kName, 1, 250, {});
  row(b, 0x3F2, {'q', 0x00E9}, 2, 0xFFFFFFFF, {'h', 'i'});
  const Bytes rows = b.bytes;
  b.raw({9, 9, 9});
  auto t = ScriptVarTable::decode(b.bytes);
  ASSERT_TRUE(t.ok()) << t.error().display();
  ASSERT_EQ(t->rows.size(), 2u);
  EXPECT_EQ(t->rows[0].name, "gold");
  EXPECT_EQ(t->rows[0].name_units, kName);
  EXPECT_EQ(t->rows[0].kind, ScriptVarKind::Int);
  EXPECT_EQ(t->rows[0].int_value, 250u);
  EXPECT_EQ(t->rows[1].scope, 0x3F2u);
  EXPECT_EQ(t->rows[1].name, "q\xC3\xA9");
  EXPECT_EQ(t->rows[1].kind, ScriptVarKind::Str);
  EXPECT_EQ(t->rows[1].text_value, "hi");
  EXPECT_EQ(encode_script_vars(t->rows), rows);
}

TEST(SaveScriptVars, StringValuesWriteBackTheirOwnUnits) {
  // A lone surrogate and a pair: their text is lossy, their units are not.
  Builder b;
  b.u32(3);
  row(b, 1, {'a'}, 2, 0, {'x', 0xDC00, 'y'});
  row(b, 1, {0xD800}, 2, 0, {0xD83D, 0xDE00});
  row(b, 1, {'c'}, 0, 7, {});
  auto t = ScriptVarTable::decode(b.bytes);
  ASSERT_TRUE(t.ok()) << t.error().display();
  EXPECT_EQ(t->rows[0].text_value, "x\xEF\xBF\xBDy");
  EXPECT_EQ(encode_script_vars(t->rows), b.bytes);

  // A changed value is written from its text.
  std::vector<ScriptVarRow> changed = t->rows;
  changed[0].text_value = "\xF0\x9F\x98\x80!";  // U+1F600
  const Bytes out = encode_script_vars(changed);
  auto again = ScriptVarTable::decode(out);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->rows[0].text_units, (Units{0xD83D, 0xDE00, '!'}));
  EXPECT_EQ(again->rows[1], t->rows[1]);
}

TEST(SaveScriptVars, BuiltRowsEncodeFromTheirTexts) {
  const ScriptVarRow r = script_var_row(9, "na\xC3\xAFve", 2, 0x80000000u, "\xF0\x9F\x98\x80");
  EXPECT_EQ(r.name_units, (Units{'n', 'a', 0x00EF, 'v', 'e'}));
  EXPECT_EQ(r.kind, ScriptVarKind::Str);
  Builder expected;
  expected.u32(1);
  row(expected, 9, {'n', 'a', 0x00EF, 'v', 'e'}, 2, 0x80000000u, {0xD83D, 0xDE00});
  EXPECT_EQ(encode_script_vars({r}), expected.bytes);
  // A kind byte is kept as given.
  EXPECT_EQ(script_var_row(0, "", 7, 0, "").kind.byte, 7);
}

TEST(SaveScriptVars, FailuresNameTheRowAndWhatDidNotDecode) {
  for (std::uint8_t byte : {0, 1, 2}) EXPECT_EQ(ScriptVarKind::from_byte(byte)->byte, byte);
  EXPECT_EQ(ScriptVarKind::from_byte(3).error().display(),
            "rw error [parse]: script-variable type byte 3 is not 0 (Nil), 1 (int) or 2 (string)");

  Builder kind;
  kind.u32(2);
  row(kind, 0, kName, 1, 0, {});
  row(kind, 0, kName, 3, 0, {});
  EXPECT_EQ(ScriptVarTable::decode(kind.bytes).error().display(),
            "rw error [parse]: script-variable type byte 3 is not 0 (Nil), 1 (int) or 2 (string): "
            "script-variable row 1: the type byte does not decode");

  const Bytes short_name = Builder().u32(1).u32(0).u32(3).u16('a').bytes;
  EXPECT_EQ(ScriptVarTable::decode(short_name).error().context().back(),
            "script-variable row 0: the name does not decode");
  const Bytes short_value = Builder().u32(1).u32(0).text(kName).u8(2).u32(0).u32(2).bytes;
  EXPECT_EQ(ScriptVarTable::decode(short_value).error().context().back(),
            "script-variable row 0: the string value does not decode");
  // The fixed-width fields fail in the cursor alone.
  const Bytes short_int = Builder().u32(1).u32(0).text(kName).u8(2).u16(0).bytes;
  EXPECT_EQ(ScriptVarTable::decode(short_int).error().context().size(), 2u);

  // The ceiling is on the count; the rows must then be there.
  auto at_ceiling = ScriptVarTable::decode(Builder().u32(4'194'304).bytes);
  ASSERT_FALSE(at_ceiling.ok());
  EXPECT_EQ(at_ceiling.error().kind(), ErrorKind::Parse);
  auto over = ScriptVarTable::decode(Builder().u32(4'194'305).bytes);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().display(), "rw error [limit]: 4194305 script-variable rows is above the 4194304 ceiling");
}

TEST(SaveQuestBook, RowsAreExactlyWhatTheCountSays) {
  auto none = scripts::QuestBook::decode(Builder().u32(0xABCD).u32(0).bytes);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->head, 0xABCDu);
  EXPECT_TRUE(none->rows.empty());

  const Bytes one = Builder().u32(5).u32(1).u32(100).u32(42).u32(3).u16(0xFFFF).u16(1).u16(0x8000).bytes;
  ASSERT_EQ(one.size(), 26u);
  auto book = scripts::QuestBook::decode(one);
  ASSERT_TRUE(book.ok());
  ASSERT_EQ(book->rows.size(), 1u);
  EXPECT_EQ(book->rows[0], (scripts::QuestRow{100, 42, 3, {0xFFFF, 1, 0x8000}}));
  EXPECT_EQ(book->encode(), one);

  struct Case {
    Bytes payload;
    std::string display;
  };
  Bytes long_one = one;
  long_one.push_back(0);
  const std::vector<Case> cases = {
      {{}, "save chunk: quest book: no head word"},
      {{1, 2, 3}, "save chunk: quest book: no head word"},
      {{1, 2, 3, 4}, "save chunk: quest book: no row count"},
      {{1, 2, 3, 4, 5, 6, 7}, "save chunk: quest book: no row count"},
      {long_one, "save chunk: quest book: 1 rows need 26 bytes, the payload has 27"},
      {Builder().u32(0).u32(0xFFFFFFFF).bytes,
       "save chunk: quest book: 4294967295 rows need 77309411318 bytes, the payload has 8"},
  };
  for (const Case& k : cases) {
    auto r = scripts::QuestBook::decode(k.payload);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), SaveGameErrorKind::Chunk);
    EXPECT_EQ(r.error().display(), k.display);
  }
}

}  // namespace
}  // namespace rw_save
