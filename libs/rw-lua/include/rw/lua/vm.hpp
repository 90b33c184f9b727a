// One Lua world: globals, registry, classic tag methods, the call stack for
// tracebacks, printed text, the random word, the fixed clock and the three
// budgets (statements, memory, call depth).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"

namespace rw_lua::vm {

// One active Lua function call.
struct CallStackFrame {
  LStr chunk;                   // source name of the defining chunk
  std::optional<LStr> name;     // the function's name when the caller knows it
  std::uint32_t line_defined = 0;
  std::uint32_t current_line = 0;  // 0 until known

  // The traceback entry: cleaned chunk name, name or "function@LINE", line.
  error::Frame report() const;
};

// Nested Lua activations allowed at once, of every dialect.
inline constexpr std::uint64_t kMaxCallDepth = 64;
// Units of library work charged as one step: a unit is one element copied or
// visited, one comparison, one byte scanned or one move of the pattern
// matcher. It keeps a step of library work about as long as a statement.
inline constexpr std::uint64_t kWorkPerStep = 32;
// Nested calls through interp::call_value (natives included) allowed at once
// by default; bounds the native stack.
inline constexpr std::uint64_t kDefaultNativeDepthLimit = 200;

// The classic events, by number.
inline constexpr std::size_t kEventCount = 15;
inline constexpr std::array<std::string_view, kEventCount> kEventNames = {
    "gettable", "settable", "index", "getglobal", "setglobal", "add", "sub", "mul",
    "div",      "pow",      "unm",   "lt",        "concat",    "gc",  "function"};

class State {
 public:
  State();
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Rc<Table> globals;
  Rc<Table> registry;
  std::unordered_map<std::int64_t, Rc<Table>> tag_tables;
  std::array<Value, kEventCount> event_names;
  std::vector<CallStackFrame> call_stack;
  std::string output;  // text printed by the libraries, for the host to take
  std::uint64_t random_state = 0x853C49E6748FEA9Bull;
  std::optional<double> fixed_clock;  // seconds since 1970 UTC, set by the host

  std::uint64_t call_depth = 0;
  std::uint64_t step_limit = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t steps_used = 0;
  std::uint64_t work_units = 0;  // library work not yet charged as a step
  std::uint64_t memory_limit = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t memory_used = 0;
  std::array<std::uint64_t, 64> opcode_counts{};
  bool count_opcodes = false;

  // Calls now nested inside interp::call_value, and how many may nest.
  std::uint64_t native_depth = 0;
  std::uint64_t native_depth_limit = kDefaultNativeDepthLimit;

  Value get_global(std::string_view name) const;
  // Raw store; false when refused ("table overflow"). Nothing is charged.
  bool set_global(std::string_view name, Value v);
  Value get_global_value(const Value& key) const;
  // Raw store; false when refused (a Nil or NaN key, "table overflow").
  bool set_global_value(const Value& key, Value v);

  // The tag's tag-method table, made empty on first use.
  Rc<Table> tag_methods(std::int64_t tag);
  // The method stored for an event under a tag; never makes a table.
  std::optional<Value> get_event_method(std::int64_t tag, std::size_t event) const;

  // Adds to the memory used, unless that would pass the limit.
  LuaStatus charge_alloc(std::uint64_t bytes);
  // Charges one statement (or, with "instructions", one instruction).
  LuaStatus charge_step(std::string_view unit = "statements") {
    if (steps_used < step_limit) {
      ++steps_used;
      return {};
    }
    return step_exhausted(unit);
  }
  // Charges library work whose length a script controls to the step budget:
  // one step per kWorkPerStep units, the remainder kept for the next charge.
  // When the steps do not fit, the budget is spent and the charge fails.
  LuaStatus charge_work(std::uint64_t units);
  // Entry and exit of a Lua activation: fails at kMaxCallDepth.
  LuaStatus enter_call();
  void leave_call() {
    if (call_depth > 0) --call_depth;
  }

  void pop_frame() {
    if (!call_stack.empty()) call_stack.pop_back();
  }
  // The call stack as a traceback, innermost first.
  std::vector<error::Frame> traceback() const;

  // A new table that the state tracks, so that reference cycles through it
  // are freed when the state is dropped. Interpreters and libraries make
  // their tables here.
  Rc<Table> new_table();
  // Tracks a function object (a closure holding values) the same way.
  void track(LuaFn* f);

 private:
  LuaStatus step_exhausted(std::string_view unit) const;
  std::unique_ptr<value::Heap> heap_;
};

}  // namespace rw_lua::vm

namespace rw_lua {
using vm::CallStackFrame;
using vm::State;
}  // namespace rw_lua
