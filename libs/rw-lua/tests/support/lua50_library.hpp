// Running 5.0 text in a state with the classic and the 5.0 library.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "rw/lua/classic/library.hpp"
#include "rw/lua/lua50/library.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/run.hpp"

namespace rw_lua::test_support {

struct Row {
  std::string_view code;
  std::string_view want;
};

class Lib50 : public ::testing::Test {
 protected:
  Lib50() { stdlib::install(state); }

  LuaResult<std::vector<Value>> exec(std::string_view code) {
    auto f = load50(state, "t", code);
    if (!f.ok()) return std::move(f).error();
    return interp55::call(state, *f, {});
  }

  // The printed text, then "error: MESSAGE" when the chunk fails.
  std::string run(std::string_view code) {
    state.output.clear();
    auto r = exec(code);
    std::string out = state.output;
    if (!r.ok()) out += "error: " + r.error().message();
    return out;
  }
  // What print shows for a list of expressions.
  std::string show(std::string_view exprs) { return run("print(" + std::string(exprs) + ")"); }

  void expect_rows(std::initializer_list<Row> rows) {
    for (const Row& row : rows) EXPECT_EQ(run(row.code), row.want) << row.code;
  }

  Rc<Table> overlay() { return stdlib50::overlay50(state); }

  State state;
};

}  // namespace rw_lua::test_support
