// The step and memory budgets must count the same whatever the interpreters
// do inside: every golden and differential program is run with generous
// limits and its statements used and memory charged are compared with the
// figures recorded in data/budget_counters.txt. A change to the interpreters
// that moves one of these figures changes what scripts may do within their
// budgets. The 4.0 executor runs a numeric loop and its instruction and
// opcode counts are compared the same way, and a 5.0 chunk's statements and
// memory. Set RW_UPDATE_GOLDEN=1 to
// rewrite the file from the current behaviour (only when a change of the
// counting itself is intended).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rw/lua/classic/library.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/run.hpp"
#include "support/chunk40_loop.hpp"
#include "support/chunk50_writer.hpp"
#include "support/golden_host.hpp"
#include "support/read_text.hpp"

using namespace rw_lua;
namespace fs = std::filesystem;

namespace {

const fs::path kTests = fs::path(RW_TEST_SOURCE_DIR);
const fs::path kRecorded = kTests / "core" / "data" / "budget_counters.txt";

// Far above what any of the programs needs, so that the figures are the
// programs' own; a program that runs away still ends.
constexpr std::uint64_t kStepLimit = 50'000'000;

std::vector<fs::path> scripts(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".lua") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// "FOLDER/NAME steps=N memory=M ok|error", one line a program.
std::string counters_line(const std::string& folder, const fs::path& script, bool golden_host) {
  State state;
  state.step_limit = kStepLimit;
  if (golden_host) {
    test_support::install_golden_host(state);
  } else {
    stdlib::install(state);
  }
  auto r = rw_lua::run(state, script.filename().string(), test_support::read_text(script));
  return folder + "/" + script.stem().string() + " steps=" + std::to_string(state.steps_used) +
         " memory=" + std::to_string(state.memory_used) + (r.ok() ? " ok" : " error") + "\n";
}

namespace c50 = test_support::chunk50;

// A precompiled 5.0 program: t = {}; local s = 0; for i = 1, 200 do
// s = s + i; t[i] = s end; return (function(a) return a * 2 end)(s), t[200].
std::vector<std::uint8_t> chunk50_loop() {
  using c50::abc;
  using c50::abx;
  using c50::asbx;
  constexpr std::uint32_t k = 250;  // RK operands naming constants
  c50::Function twice;
  twice.num_params = 1;
  twice.constants = {c50::Const::number(2)};
  twice.code = {abc(c50::MUL, 0, 0, k + 0), abc(c50::RETURN, 0, 2)};
  c50::Function f;
  f.constants = {c50::Const::number(0), c50::Const::number(1), c50::Const::number(200), c50::Const::string("t")};
  f.protos = {twice};
  f.code = {abc(c50::NEWTABLE, 0, 0, 0), abx(c50::LOADK, 1, 0),  abx(c50::LOADK, 2, 1),
            abx(c50::LOADK, 3, 2),       abx(c50::LOADK, 4, 1),  abc(c50::SUB, 2, 2, 4),
            asbx(c50::JMP, 0, 2),        abc(c50::ADD, 1, 1, 2), abc(c50::SETTABLE, 0, 2, 1),
            asbx(c50::FORLOOP, 2, -3),   abx(c50::SETGLOBAL, 0, 3), abc(c50::GETTABLE, 5, 0, k + 2),
            abx(c50::CLOSURE, 6, 0),     abc(c50::MOVE, 7, 1),   abc(c50::CALL, 6, 2, 2),
            abc(c50::MOVE, 7, 5),        abc(c50::RETURN, 6, 3)};
  return c50::write(f);
}

std::string all_counters() {
  std::string out;
  for (const auto& s : scripts(kTests / "classic" / "golden")) out += counters_line("classic", s, true);
  for (const auto& s : scripts(kTests / "lua50" / "diff")) out += counters_line("lua50", s, false);
  for (const auto& s : scripts(kTests / "lua55" / "diff")) out += counters_line("lua55", s, false);
  // The 4.0 executor counts instructions, and each opcode when asked.
  State state;
  state.step_limit = kStepLimit;
  state.count_opcodes = true;
  auto r = rw_lua::run_bytecode(state, "loop", test_support::loop_chunk());
  out += "bytecode40/loop steps=" + std::to_string(state.steps_used) + " memory=" + std::to_string(state.memory_used) +
         (r.ok() ? " ok" : " error") + " opcodes=";
  for (std::uint64_t c : state.opcode_counts) out += " " + std::to_string(c);
  out += "\n";
  // The 5.0 executor counts statements and charges memory like the trees.
  State s50;
  s50.step_limit = kStepLimit;
  stdlib::install(s50);
  auto fn = rw_lua::load50(s50, "loop", chunk50_loop());
  std::string result = "error";
  if (fn.ok()) {
    auto rv = interp55::call(s50, *fn, {});
    if (rv.ok() && rv->size() == 2 && (*rv)[0].is_number() && (*rv)[1].is_number()) {
      result = "ok " + std::to_string(static_cast<long long>((*rv)[0].number_value())) + " " +
               std::to_string(static_cast<long long>((*rv)[1].number_value()));
    }
  }
  out += "bytecode50/loop steps=" + std::to_string(s50.steps_used) + " memory=" + std::to_string(s50.memory_used) +
         " " + result + "\n";
  return out;
}

TEST(BudgetCounters, GoldenAndDifferentialProgramsCountAsRecorded) {
  const std::string got = all_counters();
  if (const char* u = std::getenv("RW_UPDATE_GOLDEN"); u && std::string(u) == "1") {
    std::ofstream(kRecorded, std::ios::binary) << got;
    return;
  }
  ASSERT_TRUE(fs::exists(kRecorded)) << kRecorded << " is missing";
  const std::string want = test_support::read_text(kRecorded);
  // Line by line, so that a failure names the programs that moved.
  std::istringstream g(got), w(want);
  std::string gl, wl;
  while (true) {
    const bool more_g = static_cast<bool>(std::getline(g, gl));
    const bool more_w = static_cast<bool>(std::getline(w, wl));
    if (!more_g && !more_w) break;
    EXPECT_EQ(more_g ? gl : "(none)", more_w ? wl : "(none)");
  }
}

}  // namespace
