// Runs every script under tests/classic/golden/ and compares what it prints
// (and the error it ends with) to the .out file beside it. Set
// RW_UPDATE_GOLDEN=1 to rewrite the .out files from the current behaviour.
//
// The scripts get a few host functions of this runner, not of the library:
//   print(...)                values by their short text, tab-separated
//   settag(t, tag)            gives a table a classic tag
//   settagmethod(tag, e, f)   stores a tag method for an event
//   depth()                   the state's current call depth
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rw/lua/run.hpp"
#include "support/test_fns.hpp"

using namespace rw_lua;
namespace fs = std::filesystem;

namespace {

const fs::path kDir = fs::path(RW_TEST_SOURCE_DIR) / "classic" / "golden";

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void install_host(State& state) {
  using test_support::fn;
  state.set_global("print", fn([](State& s, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i) s.output += '\t';
      s.output += args[i].is_str() ? std::string(args[i].str_ptr()->view()) : value::short_describe(args[i]);
    }
    s.output += '\n';
    return std::vector<Value>{};
  }));
  state.set_global("settag", fn([](State&, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
    if (args.size() < 2 || !args[0].is_table() || !args[1].as_number()) return LuaError::runtime("bad settag");
    args[0].table_ptr()->set_tag(static_cast<std::int64_t>(*args[1].as_number()));
    return std::vector<Value>{args[0]};
  }));
  state.set_global("settagmethod", fn([](State& s, std::span<const Value> args) -> LuaResult<std::vector<Value>> {
    if (args.size() < 3 || !args[0].as_number() || !args[1].is_str()) return LuaError::runtime("bad settagmethod");
    (void)s.tag_methods(static_cast<std::int64_t>(*args[0].as_number()))->raw_set(args[1], args[2]);
    return std::vector<Value>{};
  }));
  state.set_global("depth", fn([](State& s, std::span<const Value>) -> LuaResult<std::vector<Value>> {
    return std::vector<Value>{Value::number(static_cast<double>(s.call_depth))};
  }));
}

// What a script prints, then its results or its error with the traceback.
std::string run_script(const fs::path& path) {
  State state;
  install_host(state);
  const std::string text = read_text(path);
  auto r = rw_lua::run(state, path.filename().string(), text);
  std::string out = std::move(state.output);
  if (r.ok()) {
    if (!r->empty()) {
      out += "returned:";
      for (const Value& v : *r) out += " " + value::short_describe(v);
      out += '\n';
    }
  } else {
    out += "error: " + r.error().message() + "\n";
    for (const auto& f : r.error().traceback()) out += "  at " + f.describe() + "\n";
  }
  out += "depth after: " + std::to_string(state.call_depth) + "\n";
  return out;
}

std::vector<std::string> cases() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kDir)) {
    if (e.path().extension() == ".lua") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ClassicGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(ClassicGolden, PrintsTheExpectedText) {
  const fs::path script = kDir / (GetParam() + ".lua");
  const fs::path expected = kDir / (GetParam() + ".out");
  const std::string got = run_script(script);
  if (const char* u = std::getenv("RW_UPDATE_GOLDEN"); u && std::string(u) == "1") {
    std::ofstream(expected, std::ios::binary) << got;
    return;
  }
  ASSERT_TRUE(fs::exists(expected)) << expected << " is missing";
  EXPECT_EQ(got, read_text(expected));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ClassicGolden, ::testing::ValuesIn(cases()),
                         [](const auto& param_info) { return param_info.param; });

}  // namespace
