// The classic tree interpreter: statements, expressions and assignments of
// one function activation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/lua/classic/ast.hpp"
#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::interp {

// The working area of one activation of a classic function.
struct Machine {
  std::vector<Value> locals;   // slots: parameters, "arg", then pushed locals
  std::span<const Value> upvals;  // values the closure captured (it outlives the activation)
  std::uint64_t loops = 0;     // loops of this activation now running
  std::vector<Value> varargs;  // extra arguments of a vararg call
};

// How a statement or block ended.
struct Flow {
  enum class Kind : std::uint8_t { Normal, Break, Return };
  Kind kind = Kind::Normal;
  std::vector<Value> values;  // Return

  static Flow normal() { return {}; }
};

// The result of one expression: one value, or all results of a call.
struct Res {
  bool many = false;
  Value single;
  std::vector<Value> values;

  Value one() &&;
};

// The first value, or nil.
inline Value one(std::vector<Value>& values) { return values.empty() ? Value() : std::move(values.front()); }

LuaResult<Flow> exec_block(State& state, Machine& machine, const ast::Block& block);
LuaResult<Res> eval(State& state, Machine& machine, const ast::Expr& expr);
// eval followed by Res::one, without building a result list where possible.
LuaResult<Value> eval_one(State& state, Machine& machine, const ast::Expr& expr);
// Every expression gives one value except the last, which gives all of its.
LuaStatus eval_list(State& state, Machine& machine, const std::vector<ast::Expr>& exprs, std::vector<Value>& out);
LuaStatus assign(State& state, Machine& machine, const ast::Expr& target, Value value);

// The global name an expression reads, for messages; nothing otherwise.
std::optional<std::string> describe_lvalue(const ast::Expr& expr);
// A new string value with its own copy of the bytes.
inline Value str_ref(std::string_view bytes) { return Value::str(bytes); }
// A raw store that charges a new slot; a refused key is skipped.
LuaStatus set_charged(State& state, Table& table, const Value& key, Value value);
// The step of a numeric for as a number.
LuaResult<double> as_number(const Value& v);

// Native stack that nested classic evaluation may use on one thread before
// it fails with the memory error "stack overflow (native stack exhausted)".
// The parser bounds nesting per function; this bounds the product of
// nesting and call depth, whatever the frame sizes of the build.
inline constexpr std::size_t kNativeStackBudget = std::size_t{3} << 20;

// Fails with the memory error "stack overflow (native stack exhausted)" once
// nested evaluation on this thread has used the budget above.
LuaStatus check_native_stack();

// Marks the outermost classic activation of a thread as the base from which
// native stack use is measured; nested marks change nothing.
class StackBase {
 public:
  StackBase();
  ~StackBase();
  StackBase(const StackBase&) = delete;
  StackBase& operator=(const StackBase&) = delete;

 private:
  bool owner_ = false;
};

}  // namespace rw_lua::interp
