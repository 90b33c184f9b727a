// The classic standard library: 46 global functions and the number "PI"
// (no library tables). Every function is a `Native`: a plain host function
// under its registered name. The 5.x libraries reuse these natives, so their
// messages always name the classic global.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::stdlib {

using Results = LuaResult<std::vector<Value>>;
using Args = std::span<const Value>;
using NativeFn = Results (*)(State& state, Args args);

// The function object of one classic library function.
class Native final : public LuaFn {
 public:
  Native(std::string name, NativeFn function) : name_(std::move(name)), function_(function) {}

  // Forwards to the function; running out of host memory is a memory error.
  Results call(State& state, Args args) override;
  // "function `NAME'"
  std::string describe() const override;

  const std::string& name() const noexcept { return name_; }
  NativeFn function() const noexcept { return function_; }

 private:
  std::string name_;
  NativeFn function_;
};

// Registers the 47 globals, replacing values already there.
void install(State& state);
// Stores a new Native under `name` in the globals.
void def(State& state, std::string_view name, NativeFn function);

// ---- hard limits, whatever the memory budget allows ----

// Bytes one string built by the library may hold.
inline constexpr std::uint64_t kMaxStringBytes = std::uint64_t{256} << 20;
// Items of a list the library walks, copies or builds, and values one call
// may return.
inline constexpr std::int64_t kMaxListItems = std::int64_t{1} << 24;

// Memory errors when a size passes the limits above.
LuaStatus check_string_size(std::uint64_t bytes);
LuaStatus check_list_size(std::int64_t items);

// Appends text to the state's printed output, the string every "print" and
// "write" builds until the host takes it; refused past the string limit.
LuaStatus print_text(State& state, std::string_view text);

// Adds the bytes of one printed value, read as UTF-8 text, to a line that
// "print" builds for the output: refused, before it grows, when the output
// with the line would pass the string limit.
LuaStatus print_piece(const State& state, std::string& line, std::string_view bytes);

// Appends `piece` to a string a library function builds piece by piece
// ("concat"): refuses, before it grows, a result past the string limit or
// past what the memory budget could still charge, and charges the copy to
// the step budget. The caller charges the finished string's length.
LuaStatus append_piece(State& state, std::string& out, std::string_view piece);

// The work of comparing two values for a sort, in State::charge_work units:
// one, and for two strings one more per 32 bytes they might share.
std::uint64_t comparison_work(const Value& a, const Value& b);

// `a` followed by `b` as a new string, the concatenation of every dialect:
// the size is checked against the string limit and charged to the memory
// budget before anything is allocated.
LuaResult<Value> join_strings(State& state, std::string_view a, std::string_view b);

// ---- argument checks: "bad argument #{i+1} to `{name}' (... expected, got ...)" ----

LuaResult<double> num_arg(Args args, std::size_t i, std::string_view name);
LuaResult<Rc<Table>> table_arg(Args args, std::size_t i, std::string_view name);
LuaResult<Value> fn_arg(Args args, std::size_t i, std::string_view name);
LuaResult<LStr> str_arg(Args args, std::size_t i, std::string_view name);

// x truncated toward zero into the signed 64-bit range; NaN gives 0.
std::int64_t whole(double x) noexcept;

// ---- base ----
Results base_assert(State& state, Args args);
Results base_call(State& state, Args args);
Results base_collectgarbage(State& state, Args args);
Results base_dostring(State& state, Args args);
Results base_error(State& state, Args args);
Results base_getglobal(State& state, Args args);
Results base_next(State& state, Args args);
Results base_print(State& state, Args args);
Results base_rawget(State& state, Args args);
Results base_rawset(State& state, Args args);
Results base_setglobal(State& state, Args args);
Results base_tonumber(State& state, Args args);
Results base_tostring(State& state, Args args);
Results base_type(State& state, Args args);

// ---- tables ----
Results base_foreach(State& state, Args args);
Results base_foreachi(State& state, Args args);
Results base_getn(State& state, Args args);
Results base_tinsert(State& state, Args args);
Results base_tremove(State& state, Args args);
Results base_sort(State& state, Args args);

// ---- math ----
Results math_abs(State& state, Args args);
Results math_ceil(State& state, Args args);
Results math_cos(State& state, Args args);
Results math_exp(State& state, Args args);
Results math_floor(State& state, Args args);
Results math_log(State& state, Args args);
Results math_max(State& state, Args args);
Results math_min(State& state, Args args);
Results math_mod(State& state, Args args);
Results math_random(State& state, Args args);
Results math_randomseed(State& state, Args args);
Results math_sin(State& state, Args args);
Results math_sqrt(State& state, Args args);

// ---- os ----
// Only variables named EMBERLANE_LUA_* are visible to scripts.
inline constexpr std::string_view kEnvPrefix = "EMBERLANE_LUA_";
// The clock "date" falls back to.
inline constexpr const char* kFixedTimeVar = "EMBERLANE_LUA_FIXED_TIME";
Results os_date(State& state, Args args);
// Scripts may not end the process: always a run-time error.
Results os_exit(State& state, Args args);
Results os_getenv(State& state, Args args);

// The text of "date" for a format and a time in seconds since 1970 UTC.
std::string format_date(std::string_view format, double time);

// ---- strings ----
Results str_len(State& state, Args args);
Results str_sub(State& state, Args args);
Results str_lower(State& state, Args args);
Results str_upper(State& state, Args args);
Results str_rep(State& state, Args args);
Results str_byte(State& state, Args args);
Results str_char(State& state, Args args);
Results str_find(State& state, Args args);
Results str_gsub(State& state, Args args);
Results str_format(State& state, Args args);

}  // namespace rw_lua::stdlib
