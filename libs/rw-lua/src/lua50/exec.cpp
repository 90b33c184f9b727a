#include "rw/lua/lua50/exec.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/text_util.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/interp.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/lua/core/num.hpp"
#include "rw/lua/lua55/interp.hpp"

namespace rw_lua::bcexec50 {

using ast55::BinOp;
using ast55::UnOp;
using bc50::Proto50;

// ---- cells and closures ----

void Cell::each_ref(value::RefSink& sink) const { value::report_ref(sink, value); }
void Cell::clear_refs() { value = Value(); }
void destroy(Cell* c) noexcept { delete c; }

Closure50::Closure50(std::shared_ptr<const Proto50> proto, Rc<Table> env, std::vector<CellRef> upvalues)
    : proto_(std::move(proto)), env_(std::move(env)), upvalues_(std::move(upvalues)) {
  source_ = value::lstr(proto_->source_text());
}

std::string Closure50::describe() const { return rw_core::cat("<lua function @", proto_->line_defined, ">"); }

void Closure50::each_ref(value::RefSink& sink) const {
  if (env_) sink(env_.get());
  for (const CellRef& c : upvalues_) sink(c.get());
}

void Closure50::clear_refs() {
  env_.reset();
  std::vector<CellRef>().swap(upvalues_);
}

Value closure(State& state, std::shared_ptr<const Proto50> proto, Rc<Table> env, std::vector<CellRef> upvalues) {
  auto c = value::make_rc<Closure50>(std::move(proto), std::move(env), std::move(upvalues));
  state.track(c.get());
  return Value(std::move(c));
}

LuaResult<std::vector<Value>> Closure50::call(State& state, std::span<const Value> args) {
  RW_TRY(state.enter_call());
  const interp::StackBase stack_base;
  if (auto s = interp::check_native_stack(); !s.ok()) {
    state.leave_call();
    return std::move(s).error();
  }
  state.call_stack.push_back(vm::CallStackFrame{
      source_, std::nullopt, static_cast<std::uint32_t>(std::max(proto_->line_defined, 0)), 0});
  auto result = interp::guard_memory(state, [&] { return run(state, *this, args); });
  if (!result.ok()) {
    LuaError& e = result.error();
    if (e.traceback().empty()) e.traceback() = state.traceback();
  }
  state.pop_frame();
  state.leave_call();
  return result;
}

// ---- frames ----

Frame::Frame(const Proto50& proto, std::vector<CellRef> ups) : upvalues(std::move(ups)) {
  const std::size_t base = std::max<std::size_t>(proto.maxstacksize, 2) + kRegisterHeadroom;
  registers.resize(base);
  limit_ = base + kMaxCallResults;
  top = default_top = proto.maxstacksize;
}

Value Frame::get(std::size_t r) const {
  if (!open.empty()) {
    if (auto it = open.find(r); it != open.end()) return it->second->value;
  }
  return r < registers.size() ? registers[r] : Value();
}

void Frame::set(std::size_t r, Value v) {
  if (!open.empty()) {
    if (auto it = open.find(r); it != open.end()) {
      it->second->value = std::move(v);
      return;
    }
  }
  // Every register an operand can name exists; only call results need more,
  // and those go through reserve first.
  if (r < registers.size()) registers[r] = std::move(v);
}

LuaStatus Frame::reserve(std::size_t end) {
  if (end <= registers.size()) return {};
  if (end > limit_) return LuaError::runtime("stack overflow");
  registers.resize(end);
  return {};
}

CellRef Frame::capture(std::size_t r) {
  auto [it, made] = open.try_emplace(r);
  if (made) it->second = value::make_rc<Cell>(r < registers.size() ? registers[r] : Value());
  return it->second;
}

void Frame::close(std::size_t from) {
  for (auto it = open.lower_bound(from); it != open.end(); it = open.erase(it)) {
    if (it->first < registers.size()) registers[it->first] = it->second->value;
  }
}

LuaStatus Frame::jump(std::int64_t offset, std::size_t code_size) {
  const std::int64_t target = static_cast<std::int64_t>(pc) + offset;
  if (target < 0 || static_cast<std::size_t>(target) > code_size) return rt("bad jump in bytecode");
  pc = static_cast<std::size_t>(target);
  return {};
}

LuaStatus Frame::jump_over_test(const std::vector<std::uint32_t>& code) {
  if (pc >= code.size() || op_of(code[pc]) != JMP) return rt("bad jump in bytecode");
  const std::int64_t offset = sbx_of(code[pc]);
  ++pc;
  return jump(offset, code.size());
}

// ---- helpers ----

LuaError rt(std::string message) { return LuaError::runtime(std::move(message)); }

Value rk(const Frame& frame, const std::vector<Value>& constants, std::uint32_t x) {
  if (x < kRkConstant) return frame.get(x);
  const std::size_t k = x - kRkConstant;
  return k < constants.size() ? constants[k] : Value();
}

LuaResult<Value> get_global(State& state, const Table& env, const Value& key) {
  if (const Value* v = env.find(key); v && !v->is_nil()) return *v;
  return interp55::index(state, Value(state.globals), key);
}

namespace {

// A numeric for operand: numbers, integers as floats, wholly numeric text.
std::optional<double> loop_number(const Value& v) {
  if (v.is_number()) return v.number_value();
  if (v.is_integer()) return static_cast<double>(v.integer_value());
  if (v.is_str()) return num::string_to_number(v.str_ptr()->view());
  return std::nullopt;
}

Value constant(const Proto50& p, std::size_t k) { return k < p.constants.size() ? p.constants[k] : Value(); }

void set_global(State& state, Table& env, const Value& key, const Value& v) {
  if (const Value* old = env.find(key); old && !old->is_nil()) (void)env.raw_set(key, v);
  if (key.is_str()) {
    (void)state.set_global(detail::utf8_lossy(key.str_ptr()->view()), v);
  } else {
    (void)state.set_global_value(key, v);
  }
}

LuaResult<Value> arith(State& state, std::uint32_t op, const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) {
    const double x = a.number_value();
    const double y = b.number_value();
    switch (op) {
      case ADD: return Value::number(x + y);
      case SUB: return Value::number(x - y);
      case MUL: return Value::number(x * y);
      case DIV: return Value::number(x / y);
      default: break;
    }
  }
  static constexpr BinOp kOps[] = {BinOp::Add, BinOp::Sub, BinOp::Mul, BinOp::Div, BinOp::Pow};
  return interp55::binary_in(state, kOps[op - ADD], a, b, interp55::kMode50);
}

LuaResult<bool> compare(State& state, std::uint32_t op, const Value& a, const Value& b) {
  const BinOp bop = op == EQ ? BinOp::Eq : op == LT ? BinOp::Lt : BinOp::Le;
  RW_TRY_ASSIGN(const Value r, interp55::binary_in(state, bop, a, b, interp55::kMode50));
  return interp55::truthy(r);
}

// The arguments of a call at register a: R(a+1) .. R(top-1).
std::vector<Value> call_args(const Frame& f, std::size_t a) {
  std::vector<Value> args;
  if (f.top > a + 1) {
    args.reserve(f.top - a - 1);
    for (std::size_t r = a + 1; r < f.top; ++r) args.push_back(f.get(r));
  }
  return args;
}

// Stores n list items from R(a+1) into the table at R(a), keys from base+1.
LuaStatus set_list(State& state, const Frame& f, std::size_t a, std::size_t base, std::size_t n) {
  const Value t = f.get(a);
  if (!t.is_table()) return rt("attempt to index a non-table value");
  RW_TRY(state.charge_alloc(static_cast<std::uint64_t>(n) * interp55::kSlotBytes));
  Table& table = *t.table_ptr();
  for (std::size_t j = 1; j <= n; ++j) {
    (void)table.raw_set(Value::number(static_cast<double>(base + j)), f.get(a + j));
  }
  return {};
}

}  // namespace

// ---- the instruction cycle ----

LuaResult<std::vector<Value>> run(State& state, const Closure50& fn, std::span<const Value> args) {
  // Held here: the function may drop the last other reference to its own
  // closure (by overwriting the variable that held it) while it runs.
  const std::shared_ptr<const Proto50> proto = fn.shared_proto();
  const Rc<Table> env_ref = fn.env() ? fn.env() : Table::shared();
  const Proto50& p = *proto;
  const std::vector<std::uint32_t>& code = p.code;
  Table& env = *env_ref;
  Frame f(p, fn.upvalues());

  const std::size_t np = std::min<std::size_t>(p.numparams, bc50::kMaxStack);
  for (std::size_t i = 0; i < np && i < args.size(); ++i) f.registers[i] = args[i];
  if (p.is_vararg) {
    const std::size_t extra = args.size() > np ? args.size() - np : 0;
    RW_TRY(state.charge_alloc((static_cast<std::uint64_t>(extra) + 1) * interp55::kSlotBytes));
    Rc<Table> t = state.new_table();
    for (std::size_t i = 0; i < extra; ++i) (void)t->raw_set(Value::number(static_cast<double>(i + 1)), args[np + i]);
    (void)t->raw_set(Value::str("n"), Value::number(static_cast<double>(extra)));
    f.registers[np] = Value(std::move(t));
  }

  for (;;) {
    RW_TRY(state.charge_step());
    if (f.pc >= code.size()) return std::vector<Value>{};
    if (f.pc < p.lineinfo.size() && !state.call_stack.empty()) {
      state.call_stack.back().current_line = static_cast<std::uint32_t>(std::max(p.lineinfo[f.pc], 0));
    }
    const std::uint32_t i = code[f.pc++];
    const std::uint32_t op = op_of(i);
    const std::size_t a = a_of(i);
    switch (op) {
      case MOVE: f.set(a, f.get(b_of(i))); break;
      case LOADK: f.set(a, constant(p, bx_of(i))); break;
      case LOADBOOL:
        f.set(a, Value::boolean(b_of(i) != 0));
        if (c_of(i) != 0) ++f.pc;
        break;
      case LOADNIL: {
        const std::size_t b = b_of(i);
        for (std::size_t r = a; r <= std::max(a, b); ++r) f.set(r, Value());
        break;
      }
      case GETUPVAL: {
        const std::size_t b = b_of(i);
        f.set(a, b < f.upvalues.size() ? f.upvalues[b]->value : Value());
        break;
      }
      case GETGLOBAL: {
        RW_TRY_ASSIGN(Value v, get_global(state, env, constant(p, bx_of(i))));
        f.set(a, std::move(v));
        break;
      }
      case GETTABLE: {
        RW_TRY_ASSIGN(Value v, interp55::index(state, f.get(b_of(i)), rk(f, p.constants, c_of(i))));
        f.set(a, std::move(v));
        break;
      }
      case SETGLOBAL: set_global(state, env, constant(p, bx_of(i)), f.get(a)); break;
      case SETUPVAL: {
        const std::size_t b = b_of(i);
        if (b < f.upvalues.size()) f.upvalues[b]->value = f.get(a);
        break;
      }
      case SETTABLE:
        RW_TRY(interp55::set_index(state, f.get(a), rk(f, p.constants, b_of(i)), rk(f, p.constants, c_of(i))));
        break;
      case NEWTABLE: f.set(a, Value(state.new_table())); break;
      case SELF: {
        f.set(a + 1, f.get(b_of(i)));
        RW_TRY_ASSIGN(Value v, interp55::index(state, f.get(b_of(i)), rk(f, p.constants, c_of(i))));
        f.set(a, std::move(v));
        break;
      }
      case ADD:
      case SUB:
      case MUL:
      case DIV:
      case POW: {
        RW_TRY_ASSIGN(Value v, arith(state, op, rk(f, p.constants, b_of(i)), rk(f, p.constants, c_of(i))));
        f.set(a, std::move(v));
        break;
      }
      case UNM:
      case NOT: {
        RW_TRY_ASSIGN(Value v, interp55::unary(state, op == UNM ? UnOp::Neg : UnOp::Not, f.get(b_of(i))));
        f.set(a, std::move(v));
        break;
      }
      case CONCAT: {
        const std::size_t b = b_of(i);
        const std::size_t c = c_of(i);
        Value acc = f.get(c);
        for (std::size_t r = c; r > b; --r) {
          RW_TRY_ASSIGN(acc, interp55::binary_in(state, BinOp::Concat, f.get(r - 1), acc, interp55::kMode50));
        }
        f.set(a, std::move(acc));
        break;
      }
      case JMP: RW_TRY(f.jump(sbx_of(i), code.size())); break;
      case EQ:
      case LT:
      case LE: {
        RW_TRY_ASSIGN(const bool t,
                      compare(state, op, rk(f, p.constants, b_of(i)), rk(f, p.constants, c_of(i))));
        if (t == (a != 0)) {
          RW_TRY(f.jump_over_test(code));
        } else {
          ++f.pc;
        }
        break;
      }
      case TEST: {
        Value v = f.get(b_of(i));
        if (interp55::truthy(v) == (c_of(i) != 0)) {
          f.set(a, std::move(v));
          RW_TRY(f.jump_over_test(code));
        } else {
          ++f.pc;
        }
        break;
      }
      case CALL:
      case TAILCALL: {
        const std::size_t b = b_of(i);
        if (b != 0) f.top = a + b;
        RW_TRY_ASSIGN(std::vector<Value> results, interp55::call(state, f.get(a), call_args(f, a)));
        if (op == TAILCALL) return results;
        const std::size_t c = c_of(i);
        if (c == 0) {
          RW_TRY(f.reserve(a + results.size()));
          for (std::size_t k = 0; k < results.size(); ++k) f.set(a + k, std::move(results[k]));
          f.top = a + results.size();
        } else {
          for (std::size_t k = 0; k + 1 < c; ++k) f.set(a + k, k < results.size() ? std::move(results[k]) : Value());
          f.top = f.default_top;
        }
        break;
      }
      case RETURN: {
        const std::size_t b = b_of(i);
        std::size_t end = b != 0 ? a + b - 1 : f.top;
        end = std::min(end, f.registers.size());
        std::vector<Value> out;
        if (end > a) {
          out.reserve(end - a);
          for (std::size_t r = a; r < end; ++r) out.push_back(f.get(r));
        }
        return out;
      }
      case FORLOOP: {
        const auto step = loop_number(f.get(a + 2));
        if (!step) return rt("`for' step must be a number");
        const auto limit = loop_number(f.get(a + 1));
        if (!limit) return rt("`for' limit must be a number");
        const auto index = loop_number(f.get(a));
        if (!index) return rt("`for' initial value must be a number");
        const double next = *index + *step;
        if ((*step > 0 && next <= *limit) || (!(*step > 0) && next >= *limit)) {
          RW_TRY(f.jump(sbx_of(i), code.size()));
          f.set(a, Value::number(next));
        }
        break;
      }
      case TFORLOOP: {
        RW_TRY_ASSIGN(std::vector<Value> results, interp55::call(state, f.get(a), {f.get(a + 1), f.get(a + 2)}));
        const std::size_t c = c_of(i);
        for (std::size_t k = 0; k <= c; ++k) {
          f.set(a + 2 + k, k < results.size() ? std::move(results[k]) : Value());
        }
        if (!f.get(a + 2).is_nil()) {
          RW_TRY(f.jump_over_test(code));
        } else {
          ++f.pc;
        }
        break;
      }
      case TFORPREP: {
        const Value t = f.get(a);
        if (t.is_table()) {
          f.set(a + 1, t);
          RW_TRY_ASSIGN(Value next, get_global(state, env, Value::str("next")));
          f.set(a, std::move(next));
        }
        RW_TRY(f.jump(sbx_of(i), code.size()));
        break;
      }
      case SETLIST:
      case SETLISTO: {
        const std::size_t bx = bx_of(i);
        const std::size_t base = bx - bx % kListBatch;
        std::size_t n = bx % kListBatch + 1;
        if (op == SETLISTO) n = f.top > a + 1 ? f.top - a - 1 : 0;
        RW_TRY(set_list(state, f, a, base, n));
        if (op == SETLISTO) f.top = f.default_top;
        break;
      }
      case CLOSE: f.close(a); break;
      case CLOSURE: {
        const std::size_t bx = bx_of(i);
        if (bx >= p.protos.size()) return rt("bad code: closure of an undefined nested function");
        const std::shared_ptr<const Proto50> nested = p.protos[bx];
        if (code.size() - f.pc < nested->nups) return rt("bad code: closure captures past the code");
        std::vector<CellRef> cells;
        cells.reserve(nested->nups);
        for (std::size_t k = 0; k < nested->nups; ++k) {
          const std::uint32_t capture = code[f.pc + k];
          const std::size_t b = b_of(capture);
          if (op_of(capture) == MOVE) {
            cells.push_back(f.capture(b));
          } else if (op_of(capture) != GETUPVAL) {
            return rt("bad code: closure capture is not GETUPVAL or MOVE");
          } else if (b < f.upvalues.size()) {
            cells.push_back(f.upvalues[b]);
          } else {
            return rt("bad code: closure captures an upvalue");
          }
        }
        f.pc += nested->nups;
        f.set(a, closure(state, nested, env_ref, std::move(cells)));
        break;
      }
      default: return rt(rw_core::cat("bad opcode ", op, " in bytecode at ", f.pc - 1));
    }
  }
}

}  // namespace rw_lua::bcexec50
