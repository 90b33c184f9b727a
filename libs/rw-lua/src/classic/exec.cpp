#include "rw/lua/classic/exec.hpp"

#include <algorithm>
#include <cmath>

#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/ops.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/lua/core/num.hpp"

namespace rw_lua::bcexec {

using bytecode::BcClosure;
using bytecode::BcProto;

namespace {

constexpr std::uint64_t kSlotBytes = 48;
// Declared stack sizes count up to this many values. Compilers declare a
// few hundred at most; the cap keeps one instruction (PUSHNIL, SETLOCAL)
// from filling gigabytes.
constexpr std::int64_t kMaxDeclaredStack = std::int64_t{1} << 16;

std::size_t slot(std::int64_t i) { return static_cast<std::size_t>(i); }

LuaError overflow() { return LuaError::runtime("stack overflow"); }

enum class Flow : std::uint8_t { Continue, Return, Fail };

[[gnu::always_inline]] inline std::optional<double> loop_number(const Value& v) {
  if (v.is_number()) return v.number_value();
  return number_of(v);
}

// Inside Frame::step: keeps a failure in `error` and ends the step.
#define STEP_TRY(expr)                                  \
  do {                                                  \
    auto&& step_try_result_ = (expr);                   \
    if (!step_try_result_.ok()) [[unlikely]]            \
      return fail(std::move(step_try_result_).error()); \
  } while (0)
#define STEP_TRY_ASSIGN(decl, expr) STEP_TRY_ASSIGN_IMPL(RW_CONCAT(step_try_, __COUNTER__), decl, expr)
#define STEP_TRY_ASSIGN_IMPL(tmp, decl, expr)                  \
  auto&& tmp = (expr);                                         \
  if (!tmp.ok()) [[unlikely]] return fail(std::move(tmp).error()); \
  decl = std::move(tmp).value()

// The working area of one invocation.
class Frame {
 public:
  Frame(const BcProto& proto, const std::vector<Value>& upvalues, std::size_t limit)
      : proto_(proto), upvalues_(upvalues), limit_(limit) {}

  std::vector<Value> stack;
  std::size_t pc = 0;

  std::size_t limit() const { return limit_; }

  [[gnu::always_inline]] LuaStatus push(Value v) {
    if (stack.size() >= limit_) [[unlikely]] return overflow();
    stack.push_back(std::move(v));
    return {};
  }
  [[gnu::always_inline]] Value pop() {
    if (stack.empty()) return Value();
    Value v = std::move(stack.back());
    stack.pop_back();
    return v;
  }
  // Slot i; Nil at or beyond the top (and below the bottom).
  [[gnu::always_inline]] Value at(std::int64_t i) const {
    return i >= 0 && slot(i) < stack.size() ? stack[slot(i)] : Value();
  }
  // Slot i without a copy; Nil outside the stack.
  [[gnu::always_inline]] const Value& ref(std::int64_t i) const {
    static const Value nil;
    return i >= 0 && slot(i) < stack.size() ? stack[slot(i)] : nil;
  }
  LuaStatus set_at(std::int64_t i, Value v) {
    if (i < 0) return {};
    if (slot(i) >= limit_) return overflow();
    if (slot(i) >= stack.size()) stack.resize(slot(i) + 1);
    stack[slot(i)] = std::move(v);
    return {};
  }
  [[gnu::always_inline]] void cut(std::int64_t n) {
    if (n < 0) n = 0;
    if (slot(n) < stack.size()) stack.resize(slot(n));
  }
  [[gnu::always_inline]] LuaStatus jump(std::int64_t offset) {
    const std::int64_t target = static_cast<std::int64_t>(pc) + offset;
    if (target < 0 || slot(target) > proto_.code.size()) return LuaError::runtime("bad jump in bytecode");
    pc = slot(target);
    return {};
  }
  LuaResult<double> numeric_slot(std::int64_t i, std::string_view what) {
    const Value v = at(i);
    if (v.is_number()) return v.number_value();
    if (v.is_str()) {
      if (auto x = number_of(v)) {
        stack[slot(i)] = Value::number(*x);
        return *x;
      }
    }
    return LuaError::runtime(rw_core::cat(what, " must be a number"));
  }

  // Executes one instruction: Return when the invocation returns `out`,
  // Fail with the error kept in `error`.
  [[gnu::always_inline]] inline Flow step(State& state, std::uint32_t instr, std::vector<Value>& out);

  std::optional<LuaError> error;

 private:
  Flow fail(LuaError e) {
    error = std::move(e);
    return Flow::Fail;
  }
  Flow call(State& state, std::uint32_t instr, bool tail, std::vector<Value>& out);
  [[gnu::always_inline]] LuaStatus arith(State& state, interp::BinOp op) {
    // Two numbers on top: the result replaces them in place.
    if (const std::size_t sz = stack.size(); sz >= 2) {
      Value& x = stack[sz - 2];
      const Value& y = stack[sz - 1];
      if (x.is_number() && y.is_number()) {
        const double p = x.number_value();
        const double q = y.number_value();
        bool done = true;
        double r = 0;
        switch (op) {
          case interp::BinOp::Add: r = p + q; break;
          case interp::BinOp::Sub: r = p - q; break;
          case interp::BinOp::Mul: r = p * q; break;
          case interp::BinOp::Div: r = p / q; break;
          default: done = false; break;
        }
        if (done) {
          stack.pop_back();
          stack.back() = Value::number(r);
          return {};
        }
      }
    }
    Value y = pop();
    Value x = pop();
    if (x.is_number() && y.is_number()) {
      switch (op) {
        case interp::BinOp::Add: return push(Value::number(x.number_value() + y.number_value()));
        case interp::BinOp::Sub: return push(Value::number(x.number_value() - y.number_value()));
        case interp::BinOp::Mul: return push(Value::number(x.number_value() * y.number_value()));
        case interp::BinOp::Div: return push(Value::number(x.number_value() / y.number_value()));
        default: break;
      }
    }
    RW_TRY_ASSIGN(Value r, interp::binary(state, op, std::move(x), std::move(y)));
    return push(std::move(r));
  }
  LuaStatus cond_jump(bool taken, std::uint32_t instr) { return taken ? jump(s_of(instr)) : LuaStatus{}; }

  const BcProto& proto_;
  const std::vector<Value>& upvalues_;
  std::size_t limit_;
};

Flow Frame::call(State& state, std::uint32_t instr, bool tail, std::vector<Value>& out) {
  const std::uint32_t a = a_of(instr);
  const std::uint32_t b = b_of(instr);
  const Value f = at(a);
  // The line of a calling frame, for tracebacks taken inside the callee.
  if (pc > 0 && pc - 1 < proto_.line_info.size() && !state.call_stack.empty()) {
    state.call_stack.back().current_line = static_cast<std::uint32_t>(std::max(proto_.line_info[pc - 1], 0));
  }
  std::vector<Value> results;
  if (f.is_function()) {
    const Rc<LuaFn> fn = f.function();
    std::span<const Value> args;
    if (std::size_t{a} + 1 < stack.size()) args = std::span<const Value>(stack).subspan(std::size_t{a} + 1);
    STEP_TRY_ASSIGN(results, fn->call(state, args));
  } else {
    STEP_TRY_ASSIGN(results, interp::call_value(state, f, {}));
  }
  cut(a);
  if (tail) {
    for (Value& v : results) stack.push_back(std::move(v));
    out.assign(stack.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(b, stack.size())), stack.end());
    return Flow::Return;
  }
  if (b == 255) {
    for (Value& v : results) stack.push_back(std::move(v));
  } else {
    for (std::uint32_t k = 0; k < b; ++k) stack.push_back(k < results.size() ? std::move(results[k]) : Value());
  }
  return Flow::Continue;
}

inline Flow Frame::step(State& state, std::uint32_t instr, std::vector<Value>& out) {
  const auto n = static_cast<std::int64_t>(stack.size());
  const std::uint32_t op = op_of(instr);
  switch (op) {
    case END: return Flow::Return;
    case RETURN: {
      const std::size_t from = std::min<std::size_t>(u_of(instr), stack.size());
      out.assign(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
      return Flow::Return;
    }
    case CALL: return call(state, instr, false, out);
    case TAILCALL: return call(state, instr, true, out);
    case PUSHNIL:
      for (std::uint32_t k = u_of(instr); k > 0; --k) STEP_TRY(push(Value()));
      break;
    case POP: cut(n - std::min<std::int64_t>(u_of(instr), n)); break;
    case PUSHINT: STEP_TRY(push(Value::number(static_cast<double>(s_of(instr))))); break;
    case PUSHSTRING: STEP_TRY(push(const_string(proto_, u_of(instr)))); break;
    case PUSHNUM:
    case PUSHNEGNUM: {
      const std::size_t k = u_of(instr);
      double x = k < proto_.number_constants.size() ? proto_.number_constants[k] : 0.0;
      if (op == PUSHNEGNUM) x = -x;
      STEP_TRY(push(Value::number(x)));
      break;
    }
    case PUSHUPVALUE: {
      const std::size_t k = u_of(instr);
      STEP_TRY(push(k < upvalues_.size() ? upvalues_[k] : Value()));
      break;
    }
    case GETLOCAL: {
      // A slot on the stack is copied straight onto the top.
      const std::size_t i = u_of(instr);
      if (i < stack.size() && stack.size() < limit_) {
        stack.push_back(stack[i]);
        break;
      }
      STEP_TRY(push(at(i)));
      break;
    }
    case GETGLOBAL: STEP_TRY(push(state.get_global_value(global_key(proto_, u_of(instr))))); break;
    case GETTABLE: {
      Value key = pop();
      Value t = pop();
      STEP_TRY_ASSIGN(Value v, interp::index_get(state, t, std::move(key), std::nullopt));
      STEP_TRY(push(std::move(v)));
      break;
    }
    case GETDOTTED:
    case GETINDEXED:
    case PUSHSELF: {
      Value t = pop();
      Value key = op == GETINDEXED ? at(u_of(instr)) : const_string(proto_, u_of(instr));
      STEP_TRY_ASSIGN(Value v, interp::index_get(state, t, std::move(key), std::nullopt));
      STEP_TRY(push(std::move(v)));
      if (op == PUSHSELF) STEP_TRY(push(std::move(t)));
      break;
    }
    case CREATETABLE: STEP_TRY(push(Value(state.new_table()))); break;
    case SETLOCAL: {
      // A slot below the top takes the top's value without a copy.
      const std::size_t i = u_of(instr);
      if (i + 1 < stack.size()) {
        stack[i] = std::move(stack.back());
        stack.pop_back();
        break;
      }
      STEP_TRY(set_at(i, pop()));
      break;
    }
    case SETGLOBAL: state.set_global_value(global_key(proto_, u_of(instr)), pop()); break;
    case SETTABLE: {
      const std::int64_t a = a_of(instr);
      const std::int64_t ti = n >= a ? n - a : 0;
      STEP_TRY(interp::index_set(state, at(ti), at(ti + 1), at(n - 1)));
      cut(n - std::min<std::int64_t>(b_of(instr), n));
      break;
    }
    case SETLIST: {
      const std::int64_t b = b_of(instr);
      if (b == 0) break;
      const std::int64_t ti = n >= b + 1 ? n - (b + 1) : 0;
      if (n == 0 || !stack[slot(ti)].is_table()) return fail(LuaError::runtime("attempt to index a non-table value"));
      const std::int64_t count = n - ti - 1;
      STEP_TRY(state.charge_alloc(static_cast<std::uint64_t>(count) * kSlotBytes));
      const Rc<Table> t = stack[slot(ti)].table();
      const std::int64_t base = static_cast<std::int64_t>(a_of(instr)) * kListBatch;
      for (std::int64_t k = 1; k <= count; ++k) {
        (void)t->raw_set(Value::number(static_cast<double>(base + k)), std::move(stack[slot(ti + k)]));
      }
      cut(ti + 1);
      break;
    }
    case SETMAP: {
      const std::int64_t u = u_of(instr);
      if (u == 0) break;
      const std::int64_t ti = std::max<std::int64_t>(n - 2 * u - 1, 0);
      const Value tv = at(ti);
      if (!tv.is_table()) return fail(LuaError::runtime("attempt to index a non-table value"));
      STEP_TRY(state.charge_alloc(static_cast<std::uint64_t>(u) * kSlotBytes));
      // Pairs past the slots above the table would pop nothing: Nil keys,
      // which the table refuses anyway.
      const std::int64_t pairs = std::min(u, (n - ti) / 2);
      auto pop_above_table = [&] { return stack.size() > slot(ti) + 1 ? pop() : Value(); };
      for (std::int64_t k = 0; k < pairs; ++k) {
        Value v = pop_above_table();
        Value key = pop_above_table();
        (void)tv.table_ptr()->raw_set(key, std::move(v));
      }
      break;
    }
    case ADD: STEP_TRY(arith(state, interp::BinOp::Add)); break;
    case ADDI: {
      if (n > 0 && stack.back().is_number()) {
        stack.back() = Value::number(stack.back().number_value() + static_cast<double>(s_of(instr)));
        break;
      }
      Value x = pop();
      const double y = static_cast<double>(s_of(instr));
      if (x.is_number()) {
        STEP_TRY(push(Value::number(x.number_value() + y)));
      } else {
        STEP_TRY_ASSIGN(Value r, interp::binary(state, interp::BinOp::Add, std::move(x), Value::number(y)));
        STEP_TRY(push(std::move(r)));
      }
      break;
    }
    case SUB: STEP_TRY(arith(state, interp::BinOp::Sub)); break;
    case MULT: STEP_TRY(arith(state, interp::BinOp::Mul)); break;
    case DIV: STEP_TRY(arith(state, interp::BinOp::Div)); break;
    case POW: STEP_TRY(arith(state, interp::BinOp::Pow)); break;
    case CONCAT: {
      const std::int64_t k = std::min<std::int64_t>(u_of(instr), n);
      if (u_of(instr) == 0) break;
      std::vector<Value> parts(std::make_move_iterator(stack.end() - k), std::make_move_iterator(stack.end()));
      cut(n - k);
      Value r = parts.empty() ? Value() : std::move(parts.front());
      for (std::size_t j = 1; j < parts.size(); ++j) {
        STEP_TRY_ASSIGN(r, interp::binary(state, interp::BinOp::Concat, std::move(r), std::move(parts[j])));
      }
      STEP_TRY(push(std::move(r)));
      break;
    }
    case MINUS:
    case NOT: {
      STEP_TRY_ASSIGN(Value r, interp::unary(state, op == MINUS ? interp::UnOp::Neg : interp::UnOp::Not, pop()));
      STEP_TRY(push(std::move(r)));
      break;
    }
    case JMPNE:
    case JMPEQ: {
      const Value y = pop();
      const Value x = pop();
      STEP_TRY(cond_jump(value::values_equal(x, y) == (op == JMPEQ), instr));
      break;
    }
    case JMPLT:
    case JMPLE:
    case JMPGT:
    case JMPGE: {
      if (n >= 2 && stack[stack.size() - 2].is_number() && stack.back().is_number()) {
        const double p = stack[stack.size() - 2].number_value();
        const double q = stack.back().number_value();
        stack.pop_back();
        stack.pop_back();
        STEP_TRY(cond_jump(op == JMPLT ? p < q : op == JMPLE ? !(q < p) : op == JMPGT ? q < p : !(p < q), instr));
        break;
      }
      const Value y = pop();
      const Value x = pop();
      bool taken;
      if (x.is_number() && y.is_number()) {
        const double p = x.number_value();
        const double q = y.number_value();
        taken = op == JMPLT ? p < q : op == JMPLE ? !(q < p) : op == JMPGT ? q < p : !(p < q);
      } else {
        const bool swapped = op == JMPLE || op == JMPGT;
        STEP_TRY_ASSIGN(const bool lt, less_than(state, swapped ? y : x, swapped ? x : y));
        taken = (op == JMPLT || op == JMPGT) ? lt : !lt;
      }
      STEP_TRY(cond_jump(taken, instr));
      break;
    }
    case JMPT: STEP_TRY(cond_jump(interp::truthy(pop()), instr)); break;
    case JMPF: STEP_TRY(cond_jump(!interp::truthy(pop()), instr)); break;
    case JMPONT:
    case JMPONF: {
      const bool t = interp::truthy(at(n - 1));
      if (t == (op == JMPONT)) {
        STEP_TRY(jump(s_of(instr)));
      } else {
        (void)pop();
      }
      break;
    }
    case JMP: STEP_TRY(jump(s_of(instr))); break;
    case PUSHNILJMP:
      STEP_TRY(push(Value()));
      ++pc;
      break;
    case FORPREP: {
      STEP_TRY_ASSIGN(const double stp, numeric_slot(n - 1, "`for' step"));
      STEP_TRY_ASSIGN(const double lim, numeric_slot(n - 2, "`for' limit"));
      STEP_TRY_ASSIGN(const double init, numeric_slot(n - 3, "`for' initial value"));
      if ((stp > 0 && init > lim) || (stp <= 0 && init < lim)) {
        cut(n - 3);
        STEP_TRY(jump(s_of(instr)));
      }
      break;
    }
    case FORLOOP: {
      const auto stp = loop_number(ref(n - 1));
      const auto lim = loop_number(ref(n - 2));
      if (!stp || !lim) return fail(LuaError::runtime("invalid `for' step"));
      const auto index = loop_number(ref(n - 3));
      if (!index) return fail(LuaError::runtime("`for' index must be a number"));
      const double next = *index + *stp;
      stack[slot(n - 3)] = Value::number(next);
      if ((*stp > 0 && next > *lim) || (*stp <= 0 && next < *lim)) {
        cut(n - 3);
      } else {
        STEP_TRY(jump(s_of(instr)));
      }
      break;
    }
    case LFORPREP: {
      const Value t = at(n - 1);
      if (!t.is_table()) return fail(LuaError::runtime("`for' table must be a table"));
      Table::Next first = t.table_ptr()->raw_next(nullptr);
      if (first.outcome == Table::NextOutcome::Pair) {
        STEP_TRY(push(std::move(first.key)));
        STEP_TRY(push(std::move(first.value)));
      } else {
        (void)pop();
        STEP_TRY(jump(s_of(instr)));
      }
      break;
    }
    case LFORLOOP: {
      const Value t = at(n >= 3 ? n - 3 : 0);
      if (!t.is_table()) return fail(LuaError::runtime("`for' table must be a table"));
      const Value key = at(n - 2);
      Table::Next next = t.table_ptr()->raw_next(&key);
      if (next.outcome == Table::NextOutcome::Pair) {
        STEP_TRY(set_at(n - 2, std::move(next.key)));
        STEP_TRY(set_at(n - 1, std::move(next.value)));
        STEP_TRY(jump(s_of(instr)));
      } else {
        cut(n - 3);
      }
      break;
    }
    case CLOSURE: {
      const std::uint32_t a = a_of(instr);
      if (a >= proto_.protos.size()) return fail(LuaError::runtime("bad closure in bytecode"));
      const std::int64_t k = std::min<std::int64_t>(b_of(instr), n);
      std::vector<Value> ups(std::make_move_iterator(stack.end() - k), std::make_move_iterator(stack.end()));
      cut(n - k);
      auto closure = value::make_rc<BcClosure>(std::move(ups), proto_.protos[a]);
      if (!closure->upvalues().empty()) state.track(closure.get());
      STEP_TRY(push(Value(std::move(closure))));
      break;
    }
    default: return fail(LuaError::runtime(rw_core::cat("invalid opcode ", op, " in bytecode")));
  }
  return Flow::Continue;
}

}  // namespace

Value global_key(const BcProto& proto, std::size_t k) {
  return k < proto.string_names.size() ? proto.string_names[k] : Value::str("");
}

Value const_string(const BcProto& proto, std::size_t k) {
  return k < proto.string_values.size() ? proto.string_values[k] : Value();
}

std::optional<double> number_of(const Value& v) {
  if (v.is_number()) return v.number_value();
  if (v.is_str()) return num::string_to_number(v.str_ptr()->view());
  return std::nullopt;
}

LuaResult<bool> less_than(State& state, const Value& a, const Value& b) {
  RW_TRY_ASSIGN(const Value r, interp::binary(state, interp::BinOp::Lt, a, b));
  return interp::truthy(r);
}

LuaResult<std::vector<Value>> run(State& state, const BcClosure& closure, std::span<const Value> args) {
  const BcProto& proto = closure.proto();
  const std::size_t np = static_cast<std::size_t>(std::max(proto.num_params, 0));
  const std::size_t extra = args.size() > np ? args.size() - np : 0;
  if (proto.is_vararg) {
    const std::uint64_t slots = static_cast<std::uint64_t>(extra) + 1;
    RW_TRY(state.charge_alloc(slots > UINT64_MAX / kSlotBytes ? UINT64_MAX : slots * kSlotBytes));
  }
  state.call_stack.push_back(
      vm::CallStackFrame{proto.source_name, std::nullopt, static_cast<std::uint32_t>(std::max(proto.line_defined, 0)), 0});

  const std::int64_t declared = std::min<std::int64_t>(std::max(proto.max_stack, 0), kMaxDeclaredStack);
  Frame f(proto, closure.upvalues(), static_cast<std::size_t>(declared) + kStackHeadroom);
  auto body = [&]() -> LuaResult<std::vector<Value>> {
    if (np + (proto.is_vararg ? 1 : 0) > f.limit()) return overflow();
    f.stack.reserve(static_cast<std::size_t>(std::min<std::int64_t>(declared, 1024)) + 8);
    for (std::size_t k = 0; k < np; ++k) f.stack.push_back(k < args.size() ? args[k] : Value());
    if (proto.is_vararg) {
      Rc<Table> t = state.new_table();
      for (std::size_t k = 0; k < extra; ++k) (void)t->raw_set(Value::number(static_cast<double>(k + 1)), args[np + k]);
      (void)t->raw_set(Value::str("n"), Value::number(static_cast<double>(extra)));
      f.stack.push_back(Value(std::move(t)));
    }
    std::vector<Value> out;
    const std::vector<std::uint32_t>& code = proto.code;
    while (f.pc < code.size()) {
      RW_TRY(state.charge_step("instructions"));
      const std::uint32_t instr = code[f.pc++];
      if (state.count_opcodes) {
        std::uint64_t& c = state.opcode_counts[op_of(instr)];
        if (c != UINT64_MAX) ++c;
      }
      switch (f.step(state, instr, out)) {
        case Flow::Continue: break;
        case Flow::Return: return out;
        case Flow::Fail: return std::move(*f.error);
      }
    }
    return out;
  };
  auto result = interp::guard_memory(state, body);
  if (!result.ok()) {
    LuaError& e = result.error();
    if (!state.call_stack.empty()) {
      const std::size_t at = f.pc > 0 ? f.pc - 1 : 0;
      if (at < proto.line_info.size()) {
        state.call_stack.back().current_line = static_cast<std::uint32_t>(std::max(proto.line_info[at], 0));
      }
      if (e.traceback().empty()) e.traceback() = state.traceback();
    }
  }
  state.pop_frame();
  return result;
}

}  // namespace rw_lua::bcexec

namespace rw_lua::bytecode {

LuaResult<std::vector<Value>> BcClosure::call(State& state, std::span<const Value> args) {
  RW_TRY(state.enter_call());
  auto result = bcexec::run(state, *this, args);
  state.leave_call();
  return result;
}

}  // namespace rw_lua::bytecode
