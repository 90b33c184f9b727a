// The tree interpreter of the 5.x dialects: operators and coercions,
// environments of shared bindings, evaluation, indexing through metatables,
// the call protocol, statements and the chunk entry. Mode 1 is the 5.0
// dialect, mode 2 the 5.5 dialect.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/lua55/ast.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::interp55 {

using ast55::BinOp;
using ast55::UnOp;

inline constexpr int kMode50 = 1;
inline constexpr int kMode55 = 2;

// Hops a chain of "__index", "__newindex" or "__call" values may take.
inline constexpr int kMaxChain = 99;
// What the memory budget charges for one table slot. Bindings, frames,
// strings and function values are not charged: the used amount never falls,
// so charging what plain computation makes and drops would end long runs.
inline constexpr std::uint64_t kSlotBytes = 48;

// ---- values ----

inline bool truthy(const Value& v) { return !(v.is_nil() || (v.is_bool() && !v.bool_value())); }

// The metamethod of a value (only tables have metatables), or nothing.
std::optional<Value> meta(const Value& v, std::string_view event);

LuaResult<Value> binary_in(State& state, BinOp op, const Value& a, const Value& b, int dialect);
LuaResult<Value> unary(State& state, UnOp op, const Value& v);
// a < b, or a <= b with `or_equal`.
LuaResult<bool> less(State& state, const Value& a, const Value& b, bool or_equal);
// The metamethod dispatch, classic fallback and error of a binary operator
// whose operands do not qualify for the built-in operation.
LuaResult<Value> metabin(State& state, BinOp op, const Value& a, const Value& b, std::string_view prefix);
// The text of a value as tostring gives it, "__tostring" honoured.
LuaResult<Value> tostr_in(State& state, const Value& v, int dialect);
// The text of a number or string without metamethods.
std::optional<LStr> to_bytes_in(const Value& v, int dialect);
// The value in the classic model: integers as numbers, true as 1, false as nil.
Value normalise(Value v);

// ---- environments and function values ----

// One variable binding: a name, its cell and the binding declared before it.
class Env final : public value::Collectable {
 public:
  Env(LStr n, Value v, Rc<Env> p) : name(std::move(n)), value(std::move(v)), parent(std::move(p)) {}
  LStr name;
  Value value;
  Rc<Env> parent;

  void each_ref(value::RefSink& sink) const override;
  void clear_refs() override;

  // Bindings come and go with every local and every call, so each thread
  // keeps a small list of freed ones to reuse.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
};
void destroy(Env* e) noexcept;
using EnvRef = Rc<Env>;

// What a running function body needs besides its environment.
struct Frame {
  std::vector<Value> varargs;
  Rc<Table> globals;
  int mode = kMode55;
};

class Closure55 final : public LuaFn {
 public:
  Closure55(std::shared_ptr<const ast55::Func> func, Rc<Table> globals, EnvRef env, int mode);
  LuaResult<std::vector<Value>> call(State& state, std::span<const Value> args) override;
  std::string describe() const override;
  bool raw_values() const override { return true; }
  void each_ref(value::RefSink& sink) const override;
  void clear_refs() override;

  const ast55::Func& func() const { return *func_; }
  int mode() const { return mode_; }

 private:
  std::shared_ptr<const ast55::Func> func_;
  Rc<Table> globals_;
  LStr name_;
  EnvRef env_;
  int mode_;
};

// A new function value over `func` capturing `env`.
Value closure(State& state, std::shared_ptr<const ast55::Func> func, EnvRef env, Rc<Table> globals, int mode);

// The value of a variable: the newest binding of that name, else the
// dialect's table, else the state's global.
Value lookup(const State& state, const Env* env, const Table& globals, const LStr& name);
// The newest binding of the name, or nullptr.
Env* find_binding(Env* env, const LStr& name);
// Declares a binding on top of `env` and returns it.
Env* push(EnvRef& env, LStr name, Value value);

// ---- evaluation ----

LuaResult<Value> eval(State& state, EnvRef& env, Frame& frame, const ast55::Expr& e);
LuaResult<std::vector<Value>> eval_multi(State& state, EnvRef& env, Frame& frame, const ast55::Expr& e);
// Every expression gives one value but the last, which gives all of its.
LuaStatus eval_list(State& state, EnvRef& env, Frame& frame, const std::vector<ast55::Expr>& exprs,
                    std::vector<Value>& out);

LuaResult<Value> index(State& state, const Value& object, const Value& key);
LuaStatus set_index(State& state, const Value& object, const Value& key, Value value);

// Calls any value; tables through "__call".
LuaResult<std::vector<Value>> call(State& state, const Value& callee, std::vector<Value> args);
// The same from a call site, whose line and callee expression name the
// callee in the error when it cannot be called.
LuaResult<std::vector<Value>> call_at(State& state, const Value& callee, std::vector<Value> args, std::uint32_t line,
                                      const ast55::Expr* callee_expr);

inline Value first(std::vector<Value> values) { return values.empty() ? Value() : std::move(values.front()); }
inline LuaError rt(std::string message) { return LuaError::runtime(std::move(message)); }
// Prefixes "line N: " to a run-time error that has no line yet.
LuaError at_line(LuaError e, std::uint32_t line);
std::optional<std::uint32_t> expr_line(const ast55::Expr& e);
void set_line(State& state, std::uint32_t line);

// ---- statements ----

struct Flow {
  enum class Kind : std::uint8_t { Normal, Break, Return, Goto };
  Kind kind = Kind::Normal;
  std::vector<Value> values;  // Return
  LStr label;                 // Goto
};

LuaResult<Flow> run_stats(State& state, EnvRef& env, Frame& frame, const ast55::Block& block);
// Calls the value's "__close" with the error's message (or nil).
LuaStatus close_value(State& state, const Value& v, const LuaError* error);
// Runs a parsed main function in a dialect and returns its values.
LuaResult<std::vector<Value>> run_chunk_in(State& state, std::shared_ptr<const ast55::Func> func, int mode);

}  // namespace rw_lua::interp55
