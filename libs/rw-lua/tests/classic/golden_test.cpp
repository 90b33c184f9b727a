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
#include "support/golden_host.hpp"

using namespace rw_lua;
namespace fs = std::filesystem;

namespace {

const fs::path kDir = fs::path(RW_TEST_SOURCE_DIR) / "classic" / "golden";

// What a script prints, then its results or its error with the traceback.
std::string run_script(const fs::path& path) {
  State state;
  test_support::install_golden_host(state);
  const std::string text = test_support::read_text(path);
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
  EXPECT_EQ(got, test_support::read_text(expected));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ClassicGolden, ::testing::ValuesIn(cases()),
                         [](const auto& param_info) { return param_info.param; });

}  // namespace
