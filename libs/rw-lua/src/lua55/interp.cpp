// Environments, evaluation, indexing and calls of the 5.x tree interpreter.
#include "rw/lua/lua55/interp.hpp"

#include <typeinfo>
#include <utility>

#include "core/chain.hpp"
#include "core/value_lists.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/interp.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/lua/classic/ops.hpp"
#include "rw/lua/lua55/library.hpp"

namespace rw_lua::interp55 {

using detail::first_of;
using detail::give_values;
using detail::take_values;

using ast55::Expr;
using EK = Expr::Kind;

// ---- bindings ----

void Env::each_ref(value::RefSink& sink) const {
  value::report_ref(sink, value);
  if (parent) sink(parent.get());
}

void Env::clear_refs() {
  value = Value();
  parent.reset();
}

namespace {

// The freed bindings of this thread, linked through their first word. The
// list holds at most kPoolMax blocks; more go back to the allocator, and so
// does the whole list when the thread ends.
struct FreeBlock {
  FreeBlock* next;
};
constexpr std::size_t kPoolMax = 4096;
thread_local FreeBlock* t_free = nullptr;
thread_local std::size_t t_free_count = 0;
thread_local bool t_pool_gone = false;

struct PoolOwner {
  bool used = false;
  ~PoolOwner() {
    while (t_free) {
      FreeBlock* next = t_free->next;
      ::operator delete(static_cast<void*>(t_free));
      t_free = next;
    }
    t_free_count = 0;
    t_pool_gone = true;
  }
};
thread_local PoolOwner t_pool_owner;

}  // namespace

void* Env::operator new(std::size_t size) {
  if (size == sizeof(Env) && t_free) {
    FreeBlock* b = t_free;
    t_free = b->next;
    --t_free_count;
    return b;
  }
  return ::operator new(size);
}

void Env::operator delete(void* p, std::size_t size) noexcept {
  if (size == sizeof(Env) && !t_pool_gone && t_free_count < kPoolMax) {
    // Touching the owner registers its clean-up at thread exit.
    t_pool_owner.used = true;
    auto* b = static_cast<FreeBlock*>(p);
    b->next = t_free;
    t_free = b;
    ++t_free_count;
    return;
  }
  ::operator delete(p);
}

void destroy(Env* e) noexcept {
  // Long chains are released in a loop, not by recursion.
  while (e) {
    Env* next = e->parent.release();
    delete e;
    e = (next && --next->refs_ == 0) ? next : nullptr;
  }
}

namespace {

// The parser keeps one string per distinct name of a chunk, and bindings
// only ever meet names of their own chunk, so names compare by identity.
bool same_name(const LStr& a, const LStr& b) { return a.get() == b.get(); }

}  // namespace

Env* find_binding(Env* env, const LStr& name) {
  for (Env* e = env; e; e = e->parent.get()) {
    if (same_name(e->name, name)) return e;
  }
  return nullptr;
}

Value lookup(const State& state, const Env* env, const Table& globals, const LStr& name) {
  if (Env* b = find_binding(const_cast<Env*>(env), name)) return b->value;
  const Value key(name);
  Value v = globals.raw_get(key);
  if (!v.is_nil()) return v;
  return state.globals->raw_get(key);
}

Env* push(EnvRef& env, LStr name, Value v) {
  env = Rc<Env>(new Env(std::move(name), std::move(v), std::move(env)));
  return env.get();
}

// ---- function values ----

Closure55::Closure55(std::shared_ptr<const ast55::Func> func, Rc<Table> globals, EnvRef env, int mode)
    : func_(std::move(func)), globals_(std::move(globals)), env_(std::move(env)), mode_(mode) {
  name_ = func_->name;
}

std::string Closure55::describe() const { return rw_core::cat("<lua function ", name_->view(), ">"); }

void Closure55::each_ref(value::RefSink& sink) const {
  if (globals_) sink(globals_.get());
  if (env_) sink(env_.get());
}

void Closure55::clear_refs() {
  env_.reset();
  globals_.reset();
}

Value closure(State& state, std::shared_ptr<const ast55::Func> func, EnvRef env, Rc<Table> globals, int mode) {
  auto c = value::make_rc<Closure55>(std::move(func), std::move(globals), std::move(env), mode);
  state.track(c.get());
  return Value(std::move(c));
}

LuaResult<std::vector<Value>> Closure55::call(State& state, std::span<const Value> args) {
  const interp::StackBase stack_base;
  RW_TRY(state.enter_call());
  // Holding the closure keeps its tree alive for the whole call, even when
  // the running code drops the last other reference to it (a plain count,
  // where a copy of the tree's shared pointer would cost two atomic updates).
  const Rc<Closure55> self(this);
  const ast55::Func* const func = func_.get();
  state.call_stack.push_back(vm::CallStackFrame{func->source, name_, func->line, 0});

  auto run = [&]() -> LuaResult<std::vector<Value>> {
    EnvRef env = env_;
    const std::size_t nparams = func->params.size();
    for (std::size_t i = 0; i < nparams; ++i) push(env, func->params[i], i < args.size() ? args[i] : Value());
    Frame frame;
    frame.globals = globals_;
    frame.mode = mode_;
    const std::size_t extra = args.size() > nparams ? args.size() - nparams : 0;
    if (func->is_vararg && extra > 0) frame.varargs.assign(args.begin() + static_cast<std::ptrdiff_t>(nparams), args.end());
    if (func->vararg_name) {
      RW_TRY(state.charge_alloc((extra + 1) * kSlotBytes));
      Rc<Table> t = state.new_table();
      for (std::size_t i = 0; i < extra; ++i) {
        const auto k = static_cast<std::int64_t>(i + 1);
        (void)t->raw_set(mode_ == kMode50 ? Value::number(static_cast<double>(k)) : Value::integer(k),
                         args[nparams + i]);
      }
      const auto n = static_cast<std::int64_t>(extra);
      (void)t->raw_set(Value::str("n"), mode_ == kMode50 ? Value::number(static_cast<double>(n)) : Value::integer(n));
      push(env, *func->vararg_name, Value(std::move(t)));
    }
    RW_TRY_ASSIGN(Flow flow, run_stats(state, env, frame, func->body));
    switch (flow.kind) {
      case Flow::Kind::Return: return std::move(flow.values);
      case Flow::Kind::Goto: return rt(rw_core::cat("no visible label '", flow.label->view(), "' for goto"));
      default: return std::vector<Value>{};
    }
  };

  auto result = interp::guard_memory(state, run);
  if (!result.ok()) {
    LuaError& e = result.error();
    if (e.traceback().empty() && !state.call_stack.empty()) e.traceback() = state.traceback();
  }
  state.pop_frame();
  state.leave_call();
  return result;
}

// ---- lines ----

void set_line(State& state, std::uint32_t line) {
  if (!state.call_stack.empty()) state.call_stack.back().current_line = line;
}

LuaError at_line(LuaError e, std::uint32_t line) {
  if (e.kind() == LuaErrorKind::Runtime && !e.message().starts_with("line ")) {
    e.message() = rw_core::cat("line ", line, ": ", e.message());
  }
  return e;
}

std::optional<std::uint32_t> expr_line(const Expr& e) {
  // An index takes the line of its object, else of its key: walk down the
  // objects (a chain of any length) to the first node with a line; when
  // none has one, the keys decide, innermost first.
  std::vector<const Expr*> keys;
  for (const Expr* x = &e;;) {
    switch (x->kind) {
      case EK::Call: case EK::MethodCall: case EK::Binary: case EK::Unary: return x->line;
      case EK::Index:
        keys.push_back(x->b.get());
        x = x->a.get();
        continue;
      case EK::Paren:
        x = x->a.get();
        continue;
      default: break;
    }
    break;
  }
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    if (auto line = expr_line(**it)) return line;
  }
  return std::nullopt;
}

// ---- calls ----

LuaResult<std::vector<Value>> call(State& state, const Value& callee, std::vector<Value> args) {
  Value f = callee;
  for (int hops = 0; !f.is_function(); ++hops) {
    auto m = meta(f, "__call");
    if (!m) return rt(rw_core::cat("attempt to call a ", f.type_name(), " value"));
    if (hops == kMaxChain) return rt("'__call' chain too long; possible loop");
    args.insert(args.begin(), std::move(f));
    f = std::move(*m);
  }
  // The callee may drop the last other reference to itself while it runs.
  Rc<LuaFn> fn = f.function();
  if (fn->raw_values()) {
    const LuaFn& callee = *fn;
    if (typeid(callee) == typeid(Closure55)) {
      auto result = fn->call(state, args);
      give_values(std::move(args));
      return result;
    }
  } else {
    for (Value& a : args) a = normalise(std::move(a));
  }
  // Natives may call back into Lua without passing a Lua call-depth check.
  if (state.native_depth >= state.native_depth_limit) {
    return LuaError::memory(rw_core::cat("stack overflow (native call depth ", state.native_depth_limit, ")"));
  }
  ++state.native_depth;
  auto result = fn->call(state, args);
  --state.native_depth;
  give_values(std::move(args));
  return result;
}

LuaResult<std::vector<Value>> call_at(State& state, const Value& callee, std::vector<Value> args, std::uint32_t line,
                                      const Expr* callee_expr) {
  set_line(state, line);
  if (!callee.is_function() && !meta(callee, "__call")) {
    std::string suffix;
    if (callee_expr && callee_expr->kind == EK::Name) {
      suffix = rw_core::cat(" (global or local '", callee_expr->str->view(), "')");
    }
    return rt(rw_core::cat("line ", line, ": attempt to call a ", callee.type_name(), " value", suffix));
  }
  return call(state, callee, std::move(args));
}

// ---- tables ----

namespace {

// The key of a metatable event looked up on every access that misses, made
// once with its hash computed, so that a lookup neither builds nor hashes a
// string (and threads only ever read it).
Value event_key(std::string_view name) {
  Value k = Value::str(name);
  (void)k.str_ptr()->hash();
  return k;
}

Value meta_field(const Table& mt, const Value& key) {
  const Value* v = mt.find(key);
  return v ? *v : Value();
}

}  // namespace

LuaResult<Value> index(State& state, const Value& object, const Value& key) {
  Value cur = object;
  for (int hops = 0;; ++hops) {
    if (cur.is_table()) {
      Table* t = cur.table_ptr();
      if (const Value* v = t->find(key); v && !v->is_nil()) return *v;
      const Rc<Table>& mt = t->metatable();
      if (!mt) return interp::index_get(state, cur, key, std::nullopt);
      static const Value kIndex = event_key("__index");
      Value h = meta_field(*mt, kIndex);
      if (h.is_nil()) return Value();
      if (h.is_function()) {
        RW_TRY_ASSIGN(std::vector<Value> r, call(state, h, {cur, key}));
        return first(std::move(r));
      }
      if (hops == kMaxChain) return rt("'__index' chain too long; possible loop");
      cur = std::move(h);
      continue;
    }
    if (cur.is_str()) return stdlib55::string_lib(state)->raw_get(key);
    if (cur.is_nil()) return rt("attempt to index a nil value");
    return interp::index_get(state, cur, key, std::nullopt);
  }
}

namespace {

LuaStatus raw_store(State& state, Table& t, const Value& key, Value v) {
  RW_TRY_ASSIGN(const bool made, t.raw_set_counted(key, std::move(v)));
  if (made) RW_TRY(state.charge_alloc(kSlotBytes));
  return {};
}

}  // namespace

LuaStatus set_index(State& state, const Value& object, const Value& key, Value value) {
  Value cur = object;
  for (int hops = 0;; ++hops) {
    if (!cur.is_table()) return interp::index_set(state, cur, key, std::move(value));
    Table* t = cur.table_ptr();
    const Rc<Table>& mt = t->metatable();
    if (!mt) return interp::index_set(state, cur, key, std::move(value));
    if (const Value* v = t->find(key); v && !v->is_nil()) return raw_store(state, *t, key, std::move(value));
    static const Value kNewIndex = event_key("__newindex");
    Value h = meta_field(*mt, kNewIndex);
    if (h.is_nil()) return raw_store(state, *t, key, std::move(value));
    if (h.is_function()) {
      RW_TRY(call(state, h, {cur, key, std::move(value)}));
      return {};
    }
    if (hops == kMaxChain) return rt("'__newindex' chain too long; possible loop");
    cur = std::move(h);
  }
}

// ---- evaluation ----

namespace {

LuaResult<Value> table_constructor(State& state, EnvRef& env, Frame& frame, const Expr& e) {
  Rc<Table> t = state.new_table();
  std::int64_t counter = 1;
  const std::size_t n = e.fields.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ast55::Field& f = e.fields[i];
    if (!f.keyed) {
      if (i + 1 == n) {
        RW_TRY_ASSIGN(std::vector<Value> vs, eval_multi(state, env, frame, f.value));
        for (Value& v : vs) RW_TRY(raw_store(state, *t, Value::integer(counter++), std::move(v)));
      } else {
        RW_TRY_ASSIGN(Value v, eval(state, env, frame, f.value));
        RW_TRY(raw_store(state, *t, Value::integer(counter++), std::move(v)));
      }
      continue;
    }
    RW_TRY_ASSIGN(Value k, eval(state, env, frame, f.key));
    RW_TRY_ASSIGN(Value v, eval(state, env, frame, f.value));
    if (k.is_nil()) return rt("table index is nil");
    RW_TRY(raw_store(state, *t, k, std::move(v)));
  }
  return Value(std::move(t));
}

// The value of an operand that needs no evaluation step: a bound name or a
// number literal (nullptr for anything else). `scratch` holds a literal's
// value. Reading these has no effects, so the order of evaluation holds.
const Value* peek(const EnvRef& env, const Expr& e, Value& scratch) {
  switch (e.kind) {
    case EK::Name:
      if (Env* b = find_binding(env.get(), e.str)) return &b->value;
      return nullptr;
    case EK::Integer: scratch = Value::integer(e.integer); return &scratch;
    case EK::Number: scratch = Value::number(e.number); return &scratch;
    default: return nullptr;
  }
}

// A binary node whose left operand gave `a`: the right operand (unless
// "and" or "or" settles it) and the operation.
LuaResult<Value> binary_step(State& state, EnvRef& env, Frame& frame, const Expr& e, Value a) {
  const BinOp op = e.binop();
  if (op == BinOp::And) {
    if (!truthy(a)) return a;
    return eval(state, env, frame, *e.b);
  }
  if (op == BinOp::Or) {
    if (truthy(a)) return a;
    return eval(state, env, frame, *e.b);
  }
  Value scratch;
  const Value* peeked = peek(env, *e.b, scratch);
  Value evaluated;
  if (!peeked) {
    RW_TRY_ASSIGN(evaluated, eval(state, env, frame, *e.b));
  }
  // Only the built-in operations below read the operand in place; anything
  // that may run code takes its own copy.
  const Value& b = peeked ? *peeked : evaluated;
  set_line(state, e.line);
  // Fast paths for two integers and two floats; everything else goes
  // through the operator layer.
  if (a.is_integer() && b.is_integer()) {
    const std::int64_t i = a.integer_value();
    const std::int64_t j = b.integer_value();
    const auto x = static_cast<std::uint64_t>(i);
    const auto y = static_cast<std::uint64_t>(j);
    switch (op) {
      case BinOp::Add: return Value::integer(static_cast<std::int64_t>(x + y));
      case BinOp::Sub: return Value::integer(static_cast<std::int64_t>(x - y));
      case BinOp::Mul: return Value::integer(static_cast<std::int64_t>(x * y));
      case BinOp::Mod:
        if (j > 0) {
          const std::int64_t r = i % j;
          return Value::integer(r < 0 ? r + j : r);
        }
        break;
      case BinOp::IDiv:
        if (j > 0) {
          const std::int64_t q = i / j;
          return Value::integer((i % j != 0 && i < 0) ? q - 1 : q);
        }
        break;
      case BinOp::BAnd: return Value::integer(static_cast<std::int64_t>(x & y));
      case BinOp::BOr: return Value::integer(static_cast<std::int64_t>(x | y));
      case BinOp::BXor: return Value::integer(static_cast<std::int64_t>(x ^ y));
      case BinOp::Lt: return Value::boolean(i < j);
      case BinOp::Le: return Value::boolean(i <= j);
      case BinOp::Gt: return Value::boolean(i > j);
      case BinOp::Ge: return Value::boolean(i >= j);
      case BinOp::Eq: return Value::boolean(i == j);
      case BinOp::Ne: return Value::boolean(i != j);
      default: break;
    }
  } else if (a.is_number() && b.is_number()) {
    const double x = a.number_value();
    const double y = b.number_value();
    switch (op) {
      case BinOp::Add: return Value::number(x + y);
      case BinOp::Sub: return Value::number(x - y);
      case BinOp::Mul: return Value::number(x * y);
      case BinOp::Div: return Value::number(x / y);
      case BinOp::Lt: return Value::boolean(x < y);
      case BinOp::Le: return Value::boolean(x <= y);
      case BinOp::Gt: return Value::boolean(x > y);
      case BinOp::Ge: return Value::boolean(x >= y);
      case BinOp::Eq: return Value::boolean(x == y);
      case BinOp::Ne: return Value::boolean(x != y);
      default: break;
    }
  }
  auto r = binary_in(state, op, a, peeked ? Value(*peeked) : std::move(evaluated), frame.mode);
  if (!r.ok()) return at_line(std::move(r).error(), e.line);
  return r;
}

// An index node whose object gave `obj`: the key and the lookup.
LuaResult<Value> index_step(State& state, EnvRef& env, Frame& frame, const Expr& e, Value obj) {
  RW_TRY_ASSIGN(Value key, eval(state, env, frame, *e.b));
  if (obj.is_table()) {
    if (const Value* v = obj.table_ptr()->find(key); v && !v->is_nil()) return *v;
  }
  return index(state, obj, key);
}

}  // namespace

LuaResult<Value> eval(State& state, EnvRef& env, Frame& frame, const Expr& e) {
  switch (e.kind) {
    case EK::Nil: return Value();
    case EK::True: return Value::boolean(true);
    case EK::False: return Value::boolean(false);
    case EK::Integer: return Value::integer(e.integer);
    case EK::Number: return Value::number(e.number);
    case EK::Str: return Value(e.str);
    case EK::Vararg: return frame.varargs.empty() ? Value() : frame.varargs.front();
    case EK::Name: return lookup(state, env.get(), *frame.globals, e.str);
    case EK::Index:
      return detail::fold_chain(
          e, [](const Expr& x) { return x.kind == EK::Index; },
          [&](const Expr& x) { return eval(state, env, frame, x); },
          [&](const Expr& x, Value obj) { return index_step(state, env, frame, x, std::move(obj)); });
    case EK::Call:
    case EK::MethodCall: {
      RW_TRY_ASSIGN(std::vector<Value> r, eval_multi(state, env, frame, e));
      return first_of(std::move(r));
    }
    case EK::Function: return closure(state, e.func, env, frame.globals, frame.mode);
    case EK::Binary: {
      Value scratch;
      if (const Value* a = peek(env, *e.a, scratch)) return binary_step(state, env, frame, e, *a);
      return detail::fold_chain(
          e, [](const Expr& x) { return x.kind == EK::Binary; },
          [&](const Expr& x) { return eval(state, env, frame, x); },
          [&](const Expr& x, Value a) { return binary_step(state, env, frame, x, std::move(a)); });
    }
    case EK::Unary: {
      RW_TRY_ASSIGN(Value v, eval(state, env, frame, *e.a));
      set_line(state, e.line);
      auto r = unary(state, e.unop(), v);
      if (!r.ok()) return at_line(std::move(r).error(), e.line);
      return r;
    }
    case EK::Table: return table_constructor(state, env, frame, e);
    case EK::Paren: return eval(state, env, frame, *e.a);
  }
  return Value();
}

LuaResult<std::vector<Value>> eval_multi(State& state, EnvRef& env, Frame& frame, const Expr& e) {
  switch (e.kind) {
    case EK::Vararg: return frame.varargs;
    case EK::Call: {
      RW_TRY(interp::check_native_stack());
      RW_TRY_ASSIGN(Value f, eval(state, env, frame, *e.a));
      std::vector<Value> args = take_values();
      RW_TRY(eval_list(state, env, frame, e.args, args));
      return call_at(state, f, std::move(args), e.line, e.a.get());
    }
    case EK::MethodCall: {
      RW_TRY(interp::check_native_stack());
      RW_TRY_ASSIGN(Value obj, eval(state, env, frame, *e.a));
      set_line(state, e.line);
      RW_TRY_ASSIGN(Value method, index(state, obj, Value(e.str)));
      std::vector<Value> args = take_values();
      args.reserve(e.args.size() + 1);
      args.push_back(std::move(obj));
      RW_TRY(eval_list(state, env, frame, e.args, args));
      return call_at(state, method, std::move(args), e.line, e.b.get());
    }
    default: {
      RW_TRY_ASSIGN(Value v, eval(state, env, frame, e));
      std::vector<Value> out;
      out.push_back(std::move(v));
      return out;
    }
  }
}

LuaStatus eval_list(State& state, EnvRef& env, Frame& frame, const std::vector<Expr>& exprs, std::vector<Value>& out) {
  const std::size_t n = exprs.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Expr& x = exprs[i];
    if (i + 1 == n && (x.kind == EK::Call || x.kind == EK::MethodCall || x.kind == EK::Vararg)) {
      RW_TRY_ASSIGN(std::vector<Value> vs, eval_multi(state, env, frame, x));
      if (out.empty()) {
        give_values(std::move(out));
        out = std::move(vs);
      } else {
        for (Value& v : vs) out.push_back(std::move(v));
      }
    } else {
      RW_TRY_ASSIGN(Value v, eval(state, env, frame, x));
      out.push_back(std::move(v));
    }
  }
  return {};
}

}  // namespace rw_lua::interp55
