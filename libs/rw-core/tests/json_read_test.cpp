#include "rw/core/json_read.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rw_core::json {
namespace {

struct Sample {
  std::string name = "default";
  std::uint64_t count = 0;
  float scale = 1.5f;
};

constexpr Field<Sample> kSampleFields[] = {
    {"name", false,
     [](const Input& in, Sample& s) -> Status {
       auto v = read_string(in);
       if (!v) return std::move(v).error();
       s.name = *v;
       return {};
     }},
    {"count", true,
     [](const Input& in, Sample& s) -> Status {
       auto v = read_u64(in);
       if (!v) return std::move(v).error();
       s.count = *v;
       return {};
     }},
    {"scale", false,
     [](const Input& in, Sample& s) -> Status {
       auto v = read_f32(in);
       if (!v) return std::move(v).error();
       s.scale = *v;
       return {};
     }},
};

Result<Sample> read_sample(std::string_view text, bool refuse_unknown = false) {
  auto tree = parse(text);
  if (!tree) return std::move(tree).error();
  Sample s;
  auto r = read_record<Sample>(Input{text, *tree}, RecordShape{"Sample", refuse_unknown}, kSampleFields, s);
  if (!r) return std::move(r).error();
  return s;
}

std::string message_of(std::string_view text, bool refuse_unknown = false) {
  auto r = read_sample(text, refuse_unknown);
  if (r) return "ok";
  return r.error().context().empty() ? "" : r.error().context()[0];
}

TEST(JsonRecord, ObjectAnyOrderArrayAndDefaults) {
  auto a = read_sample(R"({"scale": 2.5, "count": 18446744073709551615, "other": [1, {"x": 2}]})");
  ASSERT_TRUE(a) << a.error().display();
  EXPECT_EQ(a->name, "default");
  EXPECT_EQ(a->count, 18446744073709551615ull);
  EXPECT_EQ(a->scale, 2.5f);
  auto b = read_sample(R"(["n", 7])");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->name, "n");
  EXPECT_EQ(b->count, 7u);
  EXPECT_EQ(b->scale, 1.5f);
}

TEST(JsonRecord, Messages) {
  struct Case {
    const char* text;
    bool refuse;
    const char* message;
  } cases[] = {
      {R"({"name": "x"})", false, "missing field `count` at line 1 column 13"},
      {"{\"count\": 1,\n \"count\": 2}", false, "duplicate field `count` at line 2 column 12"},
      {R"(["x"])", false, "invalid length 1, expected struct Sample with 3 elements at line 1 column 5"},
      // The defaulted name is taken; the count at position 1 is missing.
      {R"([])", false, "invalid length 1, expected struct Sample with 3 elements at line 1 column 2"},
      {R"(["x", 1, 2, 3])", false, "invalid length 4, expected struct Sample with 3 elements at line 1 column 14"},
      {R"({"count": 1, "zz": 0})", true,
       "unknown field `zz`, expected one of `name`, `count`, `scale` at line 1 column 21"},
      {R"("text")", false, "invalid type: string \"text\", expected struct Sample at line 1 column 6"},
      {R"({"count": -1})", false, "invalid type: integer `-1`, expected u64 at line 1 column 12"},
      {R"({"count": 1.0})", false, "invalid type: floating point `1.0`, expected u64 at line 1 column 13"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(c.text, c.refuse), c.message) << c.text;
}

TEST(JsonRecord, SyntaxErrorsCarryAPosition) {
  for (const char* text : {"{\"count\": 1,\n  oops}", "", "{\"count\": 1} x", "[1, 2"}) {
    auto r = parse(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().kind(), ErrorKind::Parse);
    EXPECT_NE(r.error().context()[0].find(" at line "), std::string::npos) << r.error().context()[0];
  }
  auto two = parse("{\"count\": 1,\n  oops}");
  EXPECT_NE(two.error().context()[0].find("at line 2"), std::string::npos) << two.error().context()[0];
  const std::string deep(100000, '[');
  auto d = parse(deep);
  ASSERT_FALSE(d);
  EXPECT_NE(d.error().context()[0].find("recursion limit exceeded"), std::string::npos);
}

}  // namespace
}  // namespace rw_core::json
