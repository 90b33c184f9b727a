// Runs every program under tests/diff55/ through our runner and through the
// system's reference interpreter (lua5.4) and compares what they print.
// Programs listed in known_differences.txt show an intended difference: for
// them our output must equal NAME.expected and must differ from the
// reference's. Skips when lua5.4 is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rw/lua/run.hpp"
#if __has_include("rw/lua/stdlib.hpp")
#include "rw/lua/stdlib.hpp"
#define RW_DIFF55_CLASSIC_LIBRARY 1
#endif

namespace fs = std::filesystem;

namespace {

const fs::path kDir = fs::path(RW_TEST_SOURCE_DIR) / "diff55";

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool have_reference() { return std::system("command -v lua5.4 >/dev/null 2>&1") == 0; }

// Each program's standard output in the reference, then "error" when it
// failed; one shell runs them all.
std::map<std::string, std::string> run_reference(const std::vector<fs::path>& scripts) {
  static constexpr std::string_view kEnd = "\n\001end of program\001\n";
  std::string cmd = "cd '" + kDir.string() + "' && for f in";
  for (const fs::path& p : scripts) cmd += " '" + p.filename().string() + "'";
  cmd += "; do lua5.4 \"$f\" 2>/dev/null || printf error; printf '\\n\\001end of program\\001\\n'; done";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  std::map<std::string, std::string> results;
  std::size_t at = 0;
  for (const fs::path& script : scripts) {
    const std::size_t end = out.find(kEnd, at);
    if (end == std::string::npos) break;
    results[script.stem().string()] = out.substr(at, end - at);
    at = end + kEnd.size();
  }
  return results;
}

// Our printed output, then "error: MESSAGE" when the chunk failed.
std::string run_ours(const fs::path& script) {
  rw_lua::State state;
#ifdef RW_DIFF55_CLASSIC_LIBRARY
  rw_lua::stdlib::install(state);
#endif
  auto r = rw_lua::run(state, script.filename().string(), read_text(script));
  std::string out = state.output;
  if (!r.ok()) out += "error: " + r.error().message();
  return out;
}

// Program name -> reason, from known_differences.txt ("NAME  reason").
std::map<std::string, std::string> known_differences() {
  std::map<std::string, std::string> out;
  std::istringstream in(read_text(kDir / "known_differences.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto sp = line.find(' ');
    out[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
  }
  return out;
}

TEST(Diff55, ProgramsPrintWhatTheReferencePrints) {
  if (!have_reference()) GTEST_SKIP() << "lua5.4 is not installed";
  const auto known = known_differences();
  std::vector<fs::path> programs;
  for (const auto& e : fs::directory_iterator(kDir)) {
    if (e.path().extension() == ".lua") programs.push_back(e.path());
  }
  std::sort(programs.begin(), programs.end());
  ASSERT_GE(programs.size(), 150u);
  auto references = run_reference(programs);
  ASSERT_EQ(references.size(), programs.size());
  for (const fs::path& script : programs) {
    const std::string name = script.stem().string();
    SCOPED_TRACE(name);
    const std::string ours = run_ours(script);
    const std::string reference = references[name];
    if (auto it = known.find(name); it != known.end()) {
      EXPECT_EQ(ours, read_text(kDir / (name + ".expected"))) << it->second;
      EXPECT_NE(ours, reference) << "listed as a difference but prints the same: " << it->second;
    } else {
      EXPECT_EQ(ours, reference);
    }
  }
  for (const auto& [name, reason] : known) EXPECT_TRUE(fs::exists(kDir / (name + ".lua"))) << name;
}

}  // namespace
