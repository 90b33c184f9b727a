// Running classic text with the standard library and showing its results.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "rw/lua/classic/library.hpp"
#include "rw/lua/core/num.hpp"
#include "rw/lua/run.hpp"

namespace rw_lua::test_support {

// Results as text: strings as their bytes, numbers in the classic form,
// other values by type, joined with ", ".
inline std::string show(const std::vector<Value>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    const Value& v = values[i];
    if (v.is_str()) {
      out += v.str_ptr()->view();
    } else if (v.is_number()) {
      out += num::format_number(v.number_value());
    } else {
      out += v.type_name();
    }
  }
  return out;
}

// A state with the library installed.
struct LibState {
  State state;
  LibState() { stdlib::install(state); }

  LuaResult<std::vector<Value>> run(std::string_view code) { return rw_lua::run(state, "t", code); }

  // The results of `return EXPR`, shown; "error: MESSAGE" when it fails.
  std::string eval(std::string_view expr) {
    auto r = run("return " + std::string(expr));
    if (!r.ok()) return "error: " + r.error().message();
    return show(*r);
  }
};

struct EvalRow {
  std::string_view expr;
  std::string_view want;
};

inline void expect_rows(std::initializer_list<EvalRow> rows) {
  for (const EvalRow& row : rows) {
    LibState s;
    EXPECT_EQ(s.eval(row.expr), row.want) << row.expr;
  }
}

}  // namespace rw_lua::test_support
