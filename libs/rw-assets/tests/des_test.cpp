#include <gtest/gtest.h>

#include <cmath>

#include "fixture.hpp"
#include "rw/assets/des.hpp"

using fixture::bytes_of;
using fixture::failure;
using rw_assets::DesBlock;
using rw_assets::DesDocument;
using rw_assets::DesLine;
using rw_assets::DesRecord;
using rw_core::ErrorKind;
using Lines = std::vector<std::string>;

namespace {

DesDocument parse(std::string_view text) { return DesDocument::parse(bytes_of(text)).value(); }

const DesBlock& block(const DesBlock& b, std::size_t item) { return std::get<DesBlock>(b.items.at(item)); }
const DesRecord& record(const DesBlock& b, std::size_t item) { return std::get<DesRecord>(b.items.at(item)); }
const std::string& line(const DesBlock& b, std::size_t item) { return std::get<DesLine>(b.items.at(item)).text; }

DesRecord rec(std::string value) { return DesRecord{"", "k", std::move(value)}; }

}  // namespace

TEST(Des, EmptyFileIsOneEmptyLine) {
  auto doc = parse("");
  ASSERT_EQ(doc.root.items.size(), 1u);
  EXPECT_EQ(line(doc.root, 0), "");
}

TEST(Des, KeepsEveryLineOfACrlfFile) {
  auto doc = parse(
      "// skeleton\r\n"
      "[AnimData]\r\n"
      "  {  \r\n"
      "  Count = 2 // bones\r\n"
      "  stray words\r\n"
      "  [Bone] {\r\n"
      "    N = \"root\"\r\n"
      "  }\r\n"
      "\r\n"
      "}\r\n");
  const auto& root = doc.root;
  ASSERT_EQ(root.items.size(), 3u);
  EXPECT_EQ(line(root, 0), "// skeleton\r");
  EXPECT_EQ(line(root, 2), "");  // after the final line feed

  const DesBlock& anim = block(root, 1);
  EXPECT_EQ(anim.name, "AnimData");
  EXPECT_EQ(anim.display(), "AnimData");
  EXPECT_EQ(anim.header_line, "[AnimData]\r");
  EXPECT_EQ(anim.open_line, "  {  \r");
  EXPECT_EQ(anim.close_line, "}\r");
  ASSERT_EQ(anim.items.size(), 4u);
  EXPECT_EQ(record(anim, 0).line, "  Count = 2 // bones\r");
  EXPECT_EQ(record(anim, 0).key, "Count");
  EXPECT_EQ(record(anim, 0).value, "2");
  EXPECT_EQ(line(anim, 1), "  stray words\r");
  EXPECT_EQ(line(anim, 3), "\r");

  const DesBlock& bone = block(anim, 2);
  EXPECT_EQ(bone.header_line, "  [Bone] {\r");
  EXPECT_EQ(bone.open_line, "");
  EXPECT_EQ(bone.close_line, "  }\r");
  EXPECT_EQ(record(bone, 0).value, "\"root\"");
  EXPECT_EQ(anim.children().size(), 1u);
  EXPECT_EQ(doc.section("AnimData"), &anim);
  EXPECT_EQ(doc.section("animdata"), nullptr);
}

TEST(Des, InlineBracesOpenAndClose) {
  // Header and both braces on one line: nothing inside, the line is both ends.
  auto doc = parse("[A] { x = 1 }\n[B] { }");
  const DesBlock& a = block(doc.root, 0);
  EXPECT_EQ(a.header_line, "[A] { x = 1 }");
  EXPECT_EQ(a.close_line, "[A] { x = 1 }");
  EXPECT_TRUE(a.items.empty());
  EXPECT_EQ(block(doc.root, 1).close_line, "[B] { }");

  // A record line closes sections; records after the first token are dropped.
  doc = parse("[A]\n{\n[B]\n{\nx = 1 } y = 2 }\nz = 3");
  const DesBlock& outer = block(doc.root, 0);
  const DesBlock& inner = block(outer, 0);
  ASSERT_EQ(inner.items.size(), 1u);
  EXPECT_EQ(record(inner, 0).key, "x");
  EXPECT_EQ(record(inner, 0).value, "1");
  EXPECT_EQ(inner.close_line, "x = 1 } y = 2 }");
  EXPECT_EQ(outer.close_line, "");  // second brace of the same line
  EXPECT_EQ(record(doc.root, 1).key, "z");

  // "}" inside a comment still ends the value and closes.
  doc = parse("[A]\n{\nx = 1 // note }");
  EXPECT_EQ(record(block(doc.root, 0), 0).value, "1");
}

TEST(Des, ValueRules) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"path = a//b", "path", "a//b"},
      {"path = a //b", "path", "a"},
      {"path = a\t//b", "path", "a"},
      {"x = //", "x", ""},
      {"x =//abc", "x", ""},
      {"x=/", "x", "/"},
      {"x=", "x", ""},
      {"  key   =   spaced out   ", "key", "spaced out"},
      {"a{=b", "a{", "b"},
      {"x = 1\xA0", "x", "1"},  // a no-break space is white space
  };
  for (const auto& c : cases) {
    auto doc = parse(c.line);
    ASSERT_EQ(doc.root.items.size(), 1u) << c.line;
    const auto& r = record(doc.root, 0);
    EXPECT_EQ(r.key, c.key) << c.line;
    EXPECT_EQ(r.value, c.value) << c.line;
  }
  // No "=" after the first word: the line is kept as it stands.
  EXPECT_EQ(line(parse("foo bar = 1").root, 0), "foo bar = 1");
  EXPECT_EQ(line(parse("   // x = 1").root, 0), "   // x = 1");
}

TEST(Des, Errors) {
  struct Case {
    const char* text;
    ErrorKind kind;
    Lines lines;
  };
  const Case cases[] = {
      {"[A", ErrorKind::Parse, {"malformed section header: no closing ']'", "line \"[A\""}},
      {"x = 1 } [B", ErrorKind::Parse, {"malformed section header: no closing ']'", "line \"x = 1 } [B\""}},
      {"= 5", ErrorKind::Parse, {"des record has an empty key", "line \"= 5\""}},
      {"[A]\n{ x = 1", ErrorKind::Parse, {"des line 1: section 'A' is not followed by '{'", "found \"{ x = 1\""}},
      {"\n[A]", ErrorKind::Parse, {"des line 2: section 'A' is not followed by '{'", "found \"\""}},
      {"[A]\r\nx\r\n", ErrorKind::Parse, {"des line 1: section 'A' is not followed by '{'", "found \"x\\r\""}},
      {"{", ErrorKind::Parse, {"des line 1: unexpected '{'", "found \"{\""}},
      {"a\n\t}", ErrorKind::Parse, {"des line 2: unmatched '}'", "line \"\\t}\""}},
      {"[A] {\n}}", ErrorKind::Parse, {"des line 2: unmatched '}'", "line \"}}\""}},
      {"[A] {\n[B]\n{\n", ErrorKind::Schema, {"des file ends with 2 unclosed section(s): 'A', 'B'"}},
  };
  for (const auto& c : cases) {
    auto r = DesDocument::parse(bytes_of(c.text));
    EXPECT_EQ(failure(r), std::make_pair(c.kind, c.lines)) << c.text;
  }
}

TEST(Des, BoundsSectionNesting) {
  std::string deep;
  for (int i = 0; i < 256; ++i) deep += "[S] {\n";
  std::string closing(256, '}');
  EXPECT_TRUE(DesDocument::parse(bytes_of(deep + closing)).ok());
  auto r = DesDocument::parse(bytes_of(deep + "[T] {\n" + closing + "}"));
  EXPECT_EQ(failure(r), std::make_pair(ErrorKind::Limit, Lines{"des line 257: sections nested deeper than 256"}));
}

TEST(Des, DecodesWindows1252) {
  const std::vector<std::uint8_t> text = {'n', ' ', '=', ' ', 0x80, 0x81, 0x8D, 0x9F, 0xE9, 0xFF};
  auto doc = DesDocument::parse(text).value();
  EXPECT_EQ(record(doc.root, 0).value, "\u20AC\u0081\u008D\u0178\u00E9\u00FF");
  EXPECT_EQ(rw_assets::decode_cp1252(std::vector<std::uint8_t>{0x82, 0x99, 0xA0}), "\u201A\u2122\u00A0");
  // No byte-order mark is looked for.
  EXPECT_EQ(rw_assets::decode_cp1252(std::vector<std::uint8_t>{0xEF, 0xBB, 0xBF}), "\u00EF\u00BB\u00BF");
}

TEST(Des, IntegerReaders) {
  EXPECT_EQ(rec("4294967295").as_u32(), 4294967295u);
  EXPECT_EQ(rec(" +7 ").as_u32(), 7u);
  for (const char* bad : {"4294967296", "-1", "+", "", "1.0", "0x10", "99999999999999999999999"})
    EXPECT_EQ(rec(bad).as_u32(), std::nullopt) << bad;

  EXPECT_EQ(rec("-2147483648").as_i32(), INT32_MIN);
  EXPECT_EQ(rec("2147483647").as_i32(), INT32_MAX);
  EXPECT_EQ(rec("-1").as_i32(), -1);
  for (const char* bad : {"2147483648", "-2147483649", "-", "--1", "1 2"})
    EXPECT_EQ(rec(bad).as_i32(), std::nullopt) << bad;
}

TEST(Des, FloatReaders) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  const Case cases[] = {
      {"1.5", 1.5f},     {"-2", -2.0f},         {"+.5", 0.5f},          {"3.", 3.0f},
      {"1e3", 1000.0f},  {"2.5E-1", 0.25f},     {"0.1", 0.1f},          {"3.4028235e38", 3.4028235e38f},
      {"1e-50", 0.0f},   {"1e39", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {".", std::nullopt},  {"1e", std::nullopt},
      {"1f", std::nullopt}, {"", std::nullopt},  {"0x1p3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rec(c.text).as_f32(), c.value) << c.text;
  EXPECT_TRUE(std::signbit(*rec("-1e-60").as_f32()));

  EXPECT_EQ(rec("1, 2,3").as_f32_list(), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(rec("7").as_f32_list(), (std::vector<float>{7}));
  for (const char* bad : {"1,,2", "", "1,2,", "1,x"}) EXPECT_EQ(rec(bad).as_f32_list(), std::nullopt) << bad;
}

TEST(Des, Lookups) {
  auto doc = parse("[S] {\nV = 9\nV0 = a\nv1 = b\nV12 = c\nVx = d\nV-1 = e\nV0 = f\nV99999999999999999999 = g\n[V3] { }\n}");
  const DesBlock& s = block(doc.root, 0);
  auto indexed = s.indexed_records("V");
  ASSERT_EQ(indexed.size(), 3u);
  EXPECT_EQ(indexed[0].number, 0u);
  EXPECT_EQ(indexed[0].record->value, "a");
  EXPECT_EQ(indexed[1].number, 12u);
  EXPECT_EQ(indexed[2].record->value, "f");
  EXPECT_EQ(s.record("V0")->value, "a");  // the first of a repeated key
  EXPECT_EQ(s.record("v0"), nullptr);
  EXPECT_EQ(doc.root.record("V0"), nullptr);  // nested sections are not searched
  EXPECT_EQ(doc.section_names(), "S");
}
