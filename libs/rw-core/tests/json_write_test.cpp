#include "rw/core/json_write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace rw_core::json {
namespace {

TEST(PrettyWriter, LayoutOfNestedContainers) {
  PrettyWriter w;
  w.begin_object();
  w.key("name");
  w.string("T");
  w.key("list");
  w.begin_array();
  w.u64(18446744073709551615ull);
  w.i64(-3);
  w.begin_object();
  w.end_object();
  w.end_array();
  w.key("empty");
  w.begin_array();
  w.end_array();
  w.key("flags");
  w.begin_array();
  w.boolean(true);
  w.null();
  w.end_array();
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"name\": \"T\",\n"
            "  \"list\": [\n"
            "    18446744073709551615,\n"
            "    -3,\n"
            "    {}\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"flags\": [\n"
            "    true,\n"
            "    null\n"
            "  ]\n"
            "}");
}

TEST(PrettyWriter, NumbersAndStrings) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {35.0f, "35.0"},     {0.5f, "0.5"},   {30000.0f, "30000.0"}, {0.1f, "0.1"},  {-2.0f, "-2.0"},
      {0.0f, "0.0"},       {1e-7f, "1e-07"}, {std::numeric_limits<float>::infinity(), "null"},
      {std::nanf(""), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(f32_text(c.v), c.text);
  // Shortest text reads back to the same float.
  for (float v : {0.1f, 1.0f / 3.0f, 123456.789f, 3.4028235e38f, 1.17549435e-38f}) {
    EXPECT_EQ(std::strtof(f32_text(v).c_str(), nullptr), v);
  }
  std::string s;
  append_escaped(s, "a\"b\\c\n\t\x01\xc3\xa9");
  EXPECT_EQ(s, "\"a\\\"b\\\\c\\n\\t\\u0001\xc3\xa9\"");
}

}  // namespace
}  // namespace rw_core::json
