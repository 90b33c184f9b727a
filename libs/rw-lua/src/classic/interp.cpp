#include "rw/lua/classic/interp.hpp"


#include <utility>

#include "core/chain.hpp"
#include "core/value_lists.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/closure.hpp"
#include "rw/lua/classic/ops.hpp"
#include "rw/lua/core/call.hpp"

namespace rw_lua::interp {

namespace {

using ast::Expr;
using ast::Stat;
using ast::VarRef;
using EK = Expr::Kind;
using SK = Stat::Kind;

constexpr std::uint64_t kSlotBytes = 48;

thread_local std::uintptr_t t_stack_base = 0;

std::uintptr_t stack_here() { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

LuaStatus check_stack() {
  const std::uintptr_t here = stack_here();
  if (t_stack_base != 0 && here < t_stack_base && t_stack_base - here > kNativeStackBudget) {
    return LuaError::memory("stack overflow (native stack exhausted)");
  }
  return {};
}

void set_line(State& state, std::uint32_t line) {
  if (!state.call_stack.empty()) state.call_stack.back().current_line = line;
}

void cut(Machine& m, std::size_t mark) {
  if (m.locals.size() > mark) m.locals.resize(mark);
}

Value read_var(const State& state, const Machine& m, const VarRef& ref) {
  switch (ref.kind) {
    case VarRef::Kind::Local: return ref.index < m.locals.size() ? m.locals[ref.index] : Value();
    case VarRef::Kind::Upvalue: return ref.index < m.upvals.size() ? m.upvals[ref.index] : Value();
    case VarRef::Kind::Global: return state.get_global_value(Value(ref.name));
  }
  return Value();
}

// The name of a global variable expression, without copying it.
std::optional<std::string_view> global_name(const Expr& e) {
  if (e.kind == EK::Var && e.var.kind == VarRef::Kind::Global && e.var.name) return e.var.name->view();
  return std::nullopt;
}

LuaResult<double> for_number(const Value& v, std::string_view label) {
  if (auto x = v.as_number()) return *x;
  return LuaError::runtime(rw_core::cat("attempt to perform arithmetic on a ", v.type_name(), " value (", label, ")"));
}

// An index node whose object gave `obj`: the key and the lookup.
LuaResult<Value> index_step(State& state, Machine& m, const Expr& e, Value obj) {
  RW_TRY_ASSIGN(Value key, eval_one(state, m, *e.b));
  if (obj.is_table()) {
    // The common case: a present key needs no message text.
    Value v = obj.table_ptr()->raw_get(key);
    if (!v.is_nil()) return v;
  }
  return index_get(state, obj, std::move(key), global_name(*e.a));
}

// The value of an operand that needs no evaluation step: a local, an
// upvalue or a number literal (nullptr for anything else). `scratch` holds
// a literal's value. Reading these has no effects, so the order of
// evaluation holds.
const Value* peek(const Machine& m, const Expr& e, Value& scratch) {
  switch (e.kind) {
    case EK::Number: scratch = Value::number(e.number); return &scratch;
    case EK::Var:
    case EK::Upval:
      if (e.var.kind == VarRef::Kind::Local && e.var.index < m.locals.size()) return &m.locals[e.var.index];
      if (e.var.kind == VarRef::Kind::Upvalue && e.var.index < m.upvals.size()) return &m.upvals[e.var.index];
      return nullptr;
    default: return nullptr;
  }
}

// The built-in operations on two numbers; nothing for the others.
std::optional<Value> number_op(BinOp op, double x, double y) {
  switch (op) {
    case BinOp::Add: return Value::number(x + y);
    case BinOp::Sub: return Value::number(x - y);
    case BinOp::Mul: return Value::number(x * y);
    case BinOp::Div: return Value::number(x / y);
    case BinOp::Lt: return classic_bool(x < y);
    case BinOp::Gt: return classic_bool(x > y);
    case BinOp::Le: return classic_bool(x <= y);
    case BinOp::Ge: return classic_bool(x >= y);
    default: return std::nullopt;
  }
}

// An "and", "or" or binary node whose left operand gave `left`.
LuaResult<Value> binary_step(State& state, Machine& m, const Expr& e, Value left) {
  if (e.kind == EK::And) {
    if (!truthy(left)) return left;
    return eval_one(state, m, *e.b);
  }
  if (e.kind == EK::Or) {
    if (truthy(left)) return left;
    return eval_one(state, m, *e.b);
  }
  Value scratch;
  const Value* peeked = peek(m, *e.b, scratch);
  Value right;
  if (peeked) {
    if (left.is_number() && peeked->is_number()) {
      if (auto r = number_op(e.binop(), left.number_value(), peeked->number_value())) return *r;
    }
    right = *peeked;
  } else {
    RW_TRY_ASSIGN(right, eval_one(state, m, *e.b));
    if (left.is_number() && right.is_number()) {
      if (auto r = number_op(e.binop(), left.number_value(), right.number_value())) return *r;
    }
  }
  return binary(state, e.binop(), std::move(left), std::move(right));
}

LuaResult<std::vector<Value>> eval_call(State& state, Machine& m, const Expr& e) {
  std::vector<Value> args = detail::take_values();
  if (e.kind == EK::Call) {
    RW_TRY_ASSIGN(Value f, eval_one(state, m, *e.a));
    args.reserve(e.args.size());
    RW_TRY(eval_list(state, m, e.args, args));
    return call_value(state, f, std::move(args));
  }
  RW_TRY_ASSIGN(Value obj, eval_one(state, m, *e.a));
  RW_TRY_ASSIGN(Value method, index_get(state, obj, Value(e.str), global_name(*e.a)));
  args.reserve(e.args.size() + 1);
  args.push_back(std::move(obj));
  RW_TRY(eval_list(state, m, e.args, args));
  return call_value(state, method, std::move(args));
}

LuaResult<Value> construct(State& state, Machine& m, const Expr& e) {
  Rc<Table> t = state.new_table();
  double counter = 0;
  for (const ast::Field& f : e.fields) {
    switch (f.kind) {
      case ast::Field::Kind::Positional: {
        RW_TRY_ASSIGN(Value v, eval_one(state, m, *f.value));
        counter += 1;
        RW_TRY(set_charged(state, *t, Value::number(counter), std::move(v)));
        break;
      }
      case ast::Field::Kind::Named: {
        RW_TRY_ASSIGN(Value v, eval_one(state, m, *f.value));
        RW_TRY(set_charged(state, *t, Value(f.name), std::move(v)));
        break;
      }
      case ast::Field::Kind::Keyed: {
        RW_TRY_ASSIGN(Value k, eval_one(state, m, *f.key));
        RW_TRY_ASSIGN(Value v, eval_one(state, m, *f.value));
        RW_TRY(set_charged(state, *t, k, std::move(v)));
        break;
      }
    }
  }
  return Value(std::move(t));
}

LuaResult<Flow> exec_stats(State& state, Machine& m, const ast::Block& block);

// Runs a loop whose iterations `next` prepares: it pushes the loop's
// variables and answers false when the loop is over. Each iteration charges
// one step; the body's and the variables' slots go when it ends.
template <class Next>
LuaResult<Flow> run_loop(State& state, Machine& m, const ast::Block& body, Next&& next) {
  ++m.loops;
  const std::size_t mark = m.locals.size();
  for (;;) {
    RW_TRY(state.charge_step());
    if (!next()) break;
    RW_TRY_ASSIGN(Flow flow, exec_block(state, m, body));
    cut(m, mark);
    if (flow.kind == Flow::Kind::Break) break;
    if (flow.kind == Flow::Kind::Return) {
      --m.loops;
      return flow;
    }
  }
  cut(m, mark);
  --m.loops;
  return Flow::normal();
}

LuaResult<Flow> exec_numeric_for(State& state, Machine& m, const Stat& s) {
  RW_TRY_ASSIGN(Value start_v, eval_one(state, m, s.exprs[0]));
  RW_TRY_ASSIGN(Value limit_v, eval_one(state, m, s.exprs[1]));
  Value step_v = Value::number(1);
  if (s.exprs.size() > 2) {
    RW_TRY_ASSIGN(step_v, eval_one(state, m, s.exprs[2]));
  }
  RW_TRY_ASSIGN(double v, for_number(start_v, "'for' initial value"));
  RW_TRY_ASSIGN(const double limit, for_number(limit_v, "'for' limit"));
  RW_TRY_ASSIGN(const double step, as_number(step_v));
  if (step == 0) return LuaError::runtime("'for' step is zero");
  bool first = true;
  return run_loop(state, m, s.body, [&] {
    // The counter is accumulated, not recomputed from the iteration count.
    if (!first) v += step;
    first = false;
    if (step > 0 ? v > limit : v < limit) return false;
    m.locals.push_back(Value::number(v));
    return true;
  });
}

LuaResult<Flow> exec_generic_for(State& state, Machine& m, const Stat& s) {
  Value object;
  for (std::size_t i = 0; i < s.exprs.size(); ++i) {
    RW_TRY_ASSIGN(Value v, eval_one(state, m, s.exprs[i]));
    if (i == 0) object = std::move(v);
  }
  if (!object.is_table()) return LuaError::runtime("`for' table must be a table");
  const Rc<Table> table = object.table();
  Value prev;
  bool started = false;
  return run_loop(state, m, s.body, [&] {
    // Ends at the last pair, or when the previous key is no longer live.
    Table::Next next = table->raw_next(started ? &prev : nullptr);
    if (next.outcome != Table::NextOutcome::Pair) return false;
    started = true;
    prev = next.key;
    m.locals.push_back(std::move(next.key));
    // Every declared name gets a slot, so body locals keep the slots the
    // parser gave them.
    if (s.names.size() >= 2) m.locals.push_back(std::move(next.value));
    for (std::size_t i = 2; i < s.names.size(); ++i) m.locals.emplace_back();
    return true;
  });
}

LuaResult<Flow> exec_stat(State& state, Machine& m, const Stat& s, std::uint32_t line) {
  switch (s.kind) {
    case SK::Call: {
      RW_TRY_ASSIGN(std::vector<Value> dropped, eval_call(state, m, s.exprs[0]));
      detail::give_values(std::move(dropped));
      return Flow::normal();
    }
    case SK::Assign: {
      if (s.targets.size() == 1 && s.exprs.size() == 1) {
        RW_TRY_ASSIGN(Value v, eval_one(state, m, s.exprs[0]));
        RW_TRY(assign(state, m, s.targets[0], std::move(v)));
        return Flow::normal();
      }
      std::vector<Value> values;
      RW_TRY(eval_list(state, m, s.exprs, values));
      for (std::size_t i = 0; i < s.targets.size(); ++i) {
        RW_TRY(assign(state, m, s.targets[i], i < values.size() ? std::move(values[i]) : Value()));
      }
      return Flow::normal();
    }
    case SK::Local: {
      if (s.names.size() == 1 && s.exprs.size() <= 1) {
        Value v;
        if (!s.exprs.empty()) {
          RW_TRY_ASSIGN(v, eval_one(state, m, s.exprs[0]));
        }
        m.locals.push_back(std::move(v));
        return Flow::normal();
      }
      std::vector<Value> values;
      RW_TRY(eval_list(state, m, s.exprs, values));
      values.resize(s.names.size());
      for (Value& v : values) m.locals.push_back(std::move(v));
      return Flow::normal();
    }
    case SK::Do: return exec_block(state, m, s.body);
    case SK::If: {
      for (const ast::Clause& clause : s.clauses) {
        set_line(state, line);
        RW_TRY_ASSIGN(Value c, eval_one(state, m, clause.cond));
        if (truthy(c)) return exec_block(state, m, clause.body);
      }
      if (s.else_body) return exec_block(state, m, *s.else_body);
      return Flow::normal();
    }
    case SK::While: {
      ++m.loops;
      for (;;) {
        RW_TRY(state.charge_step());
        set_line(state, line);
        RW_TRY_ASSIGN(Value c, eval_one(state, m, s.exprs[0]));
        if (!truthy(c)) break;
        RW_TRY_ASSIGN(Flow flow, exec_block(state, m, s.body));
        if (flow.kind == Flow::Kind::Break) break;
        if (flow.kind == Flow::Kind::Return) {
          --m.loops;
          return flow;
        }
      }
      --m.loops;
      return Flow::normal();
    }
    case SK::Repeat: {
      ++m.loops;
      const std::size_t mark = m.locals.size();
      for (;;) {
        RW_TRY(state.charge_step());
        // The condition sees the body's locals, so they are released only
        // after it has been tested.
        auto flow = exec_stats(state, m, s.body);
        if (!flow.ok()) {
          cut(m, mark);
          return std::move(flow).error();
        }
        if (flow->kind == Flow::Kind::Break) break;
        if (flow->kind == Flow::Kind::Return) {
          cut(m, mark);
          --m.loops;
          return std::move(flow).value();
        }
        set_line(state, line);
        auto c = eval_one(state, m, s.exprs[0]);
        cut(m, mark);
        if (!c.ok()) return std::move(c).error();
        if (truthy(*c)) break;
      }
      cut(m, mark);
      --m.loops;
      return Flow::normal();
    }
    case SK::NumericFor: return exec_numeric_for(state, m, s);
    case SK::GenericFor: return exec_generic_for(state, m, s);
    case SK::Function: {
      RW_TRY(assign(state, m, s.targets[0], make_closure(state, m, s.func)));
      return Flow::normal();
    }
    case SK::Return: {
      Flow flow;
      flow.kind = Flow::Kind::Return;
      if (!s.exprs.empty()) flow.values = detail::take_values();
      RW_TRY(eval_list(state, m, s.exprs, flow.values));
      return flow;
    }
    case SK::Break: {
      if (m.loops == 0) return LuaError::runtime("no loop to break");
      Flow flow;
      flow.kind = Flow::Kind::Break;
      return flow;
    }
  }
  return Flow::normal();
}

LuaResult<Flow> exec_stats(State& state, Machine& m, const ast::Block& block) {
  const std::size_t n = block.stats.size();
  for (std::size_t i = 0; i < n; ++i) {
    RW_TRY(state.charge_step());
    const std::uint32_t line = i < block.lines.size() ? block.lines[i] : 0;
    set_line(state, line);
    RW_TRY_ASSIGN(Flow flow, exec_stat(state, m, block.stats[i], line));
    if (flow.kind != Flow::Kind::Normal) return flow;
  }
  return Flow::normal();
}

}  // namespace

Value Res::one() && {
  if (!many) return std::move(single);
  return interp::one(values);
}

LuaResult<Flow> exec_block(State& state, Machine& machine, const ast::Block& block) {
  const std::size_t mark = machine.locals.size();
  auto flow = exec_stats(state, machine, block);
  cut(machine, mark);
  return flow;
}

LuaResult<Res> eval(State& state, Machine& machine, const ast::Expr& expr) {
  Res r;
  if (expr.kind == EK::Call || expr.kind == EK::MethodCall) {
    r.many = true;
    RW_TRY_ASSIGN(r.values, eval_call(state, machine, expr));
    return r;
  }
  if (expr.kind == EK::Vararg) {
    r.many = true;
    r.values = machine.varargs;
    return r;
  }
  RW_TRY_ASSIGN(r.single, eval_one(state, machine, expr));
  return r;
}

LuaStatus check_native_stack() { return check_stack(); }

StackBase::StackBase() {
  if (t_stack_base == 0) {
    t_stack_base = stack_here();
    owner_ = true;
  }
}

StackBase::~StackBase() {
  if (owner_) t_stack_base = 0;
}

LuaResult<Value> eval_one(State& state, Machine& m, const ast::Expr& e) {
  RW_TRY(check_stack());
  switch (e.kind) {
    case EK::Nil: return Value();
    case EK::Number: return Value::number(e.number);
    case EK::Str: return Value(e.str);
    case EK::Vararg: return m.varargs.empty() ? Value() : m.varargs.front();
    case EK::Var:
    case EK::Upval: return read_var(state, m, e.var);
    case EK::Index:
      return detail::fold_chain(
          e, [](const Expr& x) { return x.kind == EK::Index; }, [&](const Expr& x) { return eval_one(state, m, x); },
          [&](const Expr& x, Value obj) { return index_step(state, m, x, std::move(obj)); });
    case EK::Function: return make_closure(state, m, e.func);
    case EK::Table: return construct(state, m, e);
    case EK::Call:
    case EK::MethodCall: {
      RW_TRY_ASSIGN(std::vector<Value> results, eval_call(state, m, e));
      return detail::first_of(std::move(results));
    }
    case EK::And:
    case EK::Or:
    case EK::Binary: {
      Value scratch;
      if (const Value* left = peek(m, *e.a, scratch)) return binary_step(state, m, e, *left);
      return detail::fold_chain(
          e, [](const Expr& x) { return x.kind == EK::And || x.kind == EK::Or || x.kind == EK::Binary; },
          [&](const Expr& x) { return eval_one(state, m, x); },
          [&](const Expr& x, Value left) { return binary_step(state, m, x, std::move(left)); });
    }
    case EK::Unary: {
      RW_TRY_ASSIGN(Value v, eval_one(state, m, *e.a));
      return unary(state, e.unop(), std::move(v));
    }
  }
  return Value();
}

LuaStatus eval_list(State& state, Machine& m, const std::vector<ast::Expr>& exprs, std::vector<Value>& out) {
  const std::size_t n = exprs.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Expr& e = exprs[i];
    if (i + 1 == n && (e.kind == EK::Call || e.kind == EK::MethodCall)) {
      RW_TRY_ASSIGN(std::vector<Value> results, eval_call(state, m, e));
      for (Value& v : results) out.push_back(std::move(v));
    } else if (i + 1 == n && e.kind == EK::Vararg) {
      out.insert(out.end(), m.varargs.begin(), m.varargs.end());
    } else {
      RW_TRY_ASSIGN(Value v, eval_one(state, m, e));
      out.push_back(std::move(v));
    }
  }
  return {};
}

LuaStatus assign(State& state, Machine& m, const ast::Expr& target, Value value) {
  if (target.kind == EK::Var) {
    switch (target.var.kind) {
      case VarRef::Kind::Local:
        if (target.var.index >= m.locals.size()) m.locals.resize(std::size_t{target.var.index} + 1);
        m.locals[target.var.index] = std::move(value);
        return {};
      case VarRef::Kind::Global:
        state.set_global_value(Value(target.var.name), std::move(value));
        return {};
      case VarRef::Kind::Upvalue: return LuaError::runtime("cannot change an upvalue");
    }
  }
  if (target.kind == EK::Index) {
    RW_TRY_ASSIGN(Value obj, eval_one(state, m, *target.a));
    RW_TRY_ASSIGN(Value key, eval_one(state, m, *target.b));
    return index_set(state, obj, std::move(key), std::move(value));
  }
  return LuaError::runtime("cannot assign to this expression");
}

std::optional<std::string> describe_lvalue(const ast::Expr& expr) {
  if (auto name = global_name(expr)) return std::string(*name);
  return std::nullopt;
}

LuaStatus set_charged(State& state, Table& table, const Value& key, Value value) {
  auto made = table.raw_set_counted(key, std::move(value));
  if (made.ok() && *made) return state.charge_alloc(kSlotBytes);
  return {};
}

LuaResult<double> as_number(const Value& v) { return for_number(v, "'for' step"); }

}  // namespace rw_lua::interp
