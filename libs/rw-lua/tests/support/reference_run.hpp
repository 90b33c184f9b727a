// The differential runs: a folder of programs run through our runner and
// through a reference interpreter of the system, their printed output
// compared. Programs listed in the folder's known_differences.txt
// ("NAME  reason" a line) show an intended difference: for them our output
// must equal NAME.expected and must differ from the reference's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "rw/lua/classic/library.hpp"
#include "rw/lua/run.hpp"
#include "support/read_text.hpp"

namespace rw_lua::test_support {

namespace fs = std::filesystem;

inline bool have_program(std::string_view name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Each program's standard output in the reference, then "error" when it
// failed; one shell runs them all, in `dir`, with `env` ("NAME=value ..."
// or empty) set.
inline std::map<std::string, std::string> run_reference(std::string_view interpreter, const fs::path& dir,
                                                        const std::vector<fs::path>& scripts,
                                                        std::string_view env = {}) {
  static constexpr std::string_view kEnd = "\n\001end of program\001\n";
  std::string cmd = "cd '" + dir.string() + "' && for f in";
  for (const fs::path& p : scripts) cmd += " '" + p.filename().string() + "'";
  cmd += "; do " + std::string(env) + " " + std::string(interpreter) +
         " \"$f\" 2>/dev/null || printf error; printf '\\n\\001end of program\\001\\n'; done";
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

// Our printed output in a state with the classic library, then
// "error: MESSAGE" when the chunk failed.
inline std::string run_ours(const fs::path& script) {
  State state;
  stdlib::install(state);
  auto r = rw_lua::run(state, script.filename().string(), read_text(script));
  std::string out = state.output;
  if (!r.ok()) out += "error: " + r.error().message();
  return out;
}

// Program name -> reason, from the folder's known_differences.txt.
inline std::map<std::string, std::string> known_differences(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::istringstream in(read_text(dir / "known_differences.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto sp = line.find(' ');
    out[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
  }
  return out;
}

// Runs every program of `dir` both ways and compares. The folder must hold
// programs: a missing or emptied folder is a failure, not a pass.
inline void compare_with_reference(std::string_view interpreter, const fs::path& dir, std::string_view env = {}) {
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  const auto known = known_differences(dir);
  std::vector<fs::path> programs;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".lua") programs.push_back(e.path());
  }
  std::sort(programs.begin(), programs.end());
  ASSERT_FALSE(programs.empty()) << "no programs in " << dir;
  auto references = run_reference(interpreter, dir, programs, env);
  ASSERT_EQ(references.size(), programs.size());
  for (const fs::path& script : programs) {
    const std::string name = script.stem().string();
    SCOPED_TRACE(name);
    const std::string ours = run_ours(script);
    const std::string reference = references[name];
    if (auto it = known.find(name); it != known.end()) {
      EXPECT_EQ(ours, read_text(dir / (name + ".expected"))) << it->second;
      EXPECT_NE(ours, reference) << "listed as a difference but prints the same: " << it->second;
    } else {
      EXPECT_EQ(ours, reference);
    }
  }
  for (const auto& [name, reason] : known) EXPECT_TRUE(fs::exists(dir / (name + ".lua"))) << name;
}

}  // namespace rw_lua::test_support
