// The 5.5 library: one overlay table kept in the state's registry
// ("lua55.G") whose entries shadow the state's globals for 5.5 chunks, with
// the base functions and the string, table and math tables.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::stdlib55 {

// The function object of every 5.5 library function. It takes 5.5 values
// as they are and may hold values of its own (and a position for "gmatch").
class Native55 final : public LuaFn {
 public:
  using Fn = LuaResult<std::vector<Value>> (*)(State& state, std::span<const Value> args, Native55& self);
  explicit Native55(Fn fn, std::vector<Value> values = {}) : held(std::move(values)), fn_(fn) {}

  // Forwards to the function; running out of host memory is a memory error.
  LuaResult<std::vector<Value>> call(State& state, std::span<const Value> args) override;
  bool raw_values() const override { return true; }
  void each_ref(value::RefSink& sink) const override;
  void clear_refs() override;

  std::vector<Value> held;
  std::int64_t position = 1;

 private:
  Fn fn_;
};

Value native(Native55::Fn fn, std::vector<Value> held = {});

// ---- registration ----

// The table under a string key of the registry, or nothing.
Rc<Table> registry_table(const Table& registry, std::string_view name);
// The overlay, built and installed on first use.
Rc<Table> overlay(State& state);
// The 5.5 string table.
Rc<Table> string_lib(State& state);
void install(State& state, Table& overlay);
Value next_fn();

// ---- helpers shared by the library ----

// Uncharged store of the library's own entries.
void set(Table& t, const Value& key, Value v);
void set(Table& t, std::string_view key, Value v);
// Store that charges a new slot to the memory budget.
LuaStatus tb_set(State& state, Table& t, const Value& key, Value v);
// Argument i+1 as a float: numbers, integers and numeric strings.
LuaResult<double> num(std::span<const Value> args, std::size_t i, std::string_view name);
LuaResult<std::int64_t> opt_int(std::span<const Value> args, std::size_t i, std::string_view name,
                                std::int64_t def);
// The length as the 5.5 length operator gives it, as an integer.
LuaResult<std::int64_t> len_of(State& state, const Value& v);
// The argument, or nil when absent.
inline Value arg(std::span<const Value> args, std::size_t i) { return i < args.size() ? args[i] : Value(); }
// The type name of argument i+1, "no value" when absent.
std::string_view arg_type(std::span<const Value> args, std::size_t i);
LuaError bad_arg(std::size_t index, std::string_view name, std::string_view what);
// Argument i+1 as a table, or the table-expected error.
LuaResult<Table*> check_table(std::span<const Value> args, std::size_t i, std::string_view name);
// setmetatable(t, mt): refuses a protected metatable; returns t.
LuaResult<std::vector<Value>> set_metatable(std::span<const Value> args);
// What getmetatable answers for a value: a string's metatable indexes the
// string table the caller gives; a protected metatable answers its
// "__metatable" field.
Value metatable_of(State& state, const Value& v, const std::function<Rc<Table>()>& string_table);
// Results of a "strfind" call on the subject bytes as a match's results.
std::vector<Value> match_result(std::string_view subject, const std::vector<Value>& results);
// A float as an integer when it is finite and at most 2^63 in magnitude
// (truncated; 2^63 gives the largest integer).
std::optional<std::int64_t> fit_integer(double x);

LuaResult<std::vector<Value>> unpack_impl(State& state, std::span<const Value> args, Native55& self);
LuaResult<std::vector<Value>> ipairs_iter(State& state, std::span<const Value> args, Native55& self);
// One step over the matches of `find` (a "strfind") in the subject from
// `position`: the captures or the matched text, or one nil when none is
// left. Moves `position` past the match, or past the end when none is left.
LuaResult<std::vector<Value>> find_step(State& state, const Value& subject, const Value& pattern, const Value& find,
                                        std::int64_t& position);
LuaResult<std::vector<Value>> gmatch_iter(State& state, std::span<const Value> args, Native55& self);
// The stable merge sort behind table.sort; comp nil sorts by "<".
LuaResult<std::vector<Value>> merge_sort(State& state, std::vector<Value> list, const Value& comp);

// The library tables, filled in registration order.
Rc<Table> make_string_table(State& state);
Rc<Table> make_table_table(State& state, const Value& unpack);
Rc<Table> make_math_table(State& state);

// The reader of one date field of the 5.0 os.time: a number, an integer or
// a wholly numeric string under the key, else the default.
double time_field(const Table& t, std::string_view key, double def);
// Ignores its arguments and returns one nil.
LuaResult<std::vector<Value>> nil_result(State& state, std::span<const Value> args, Native55& self);

}  // namespace rw_lua::stdlib55
