// Statements, blocks, loops and the chunk entry of the 5.x tree interpreter.
#include <cmath>
#include <utility>

#include "core/int128.hpp"
#include "core/value_lists.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/lua50/library.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/lua55/library.hpp"

namespace rw_lua::interp55 {

using detail::give_values;
using detail::I128;
using detail::take_values;
using detail::U128;

using ast55::Attr;
using ast55::Block;
using ast55::Expr;
using ast55::Stat;
using EK = Expr::Kind;
using SK = Stat::Kind;

namespace {

using ToClose = std::vector<Value>;

// Runs a nested block in its own copy of the environment.
LuaResult<Flow> nested(State& state, const EnvRef& env, Frame& frame, const Block& body) {
  EnvRef inner = env;
  return run_stats(state, inner, frame, body);
}

void assign_name(State& state, EnvRef& env, Frame& frame, const LStr& name, Value v) {
  if (Env* b = find_binding(env.get(), name)) {
    b->value = std::move(v);
    return;
  }
  const Value key(name);
  if (const Value* old = frame.globals->find(key); old && !old->is_nil()) (void)frame.globals->raw_set(key, v);
  (void)state.set_global_value(key, std::move(v));
}

struct Target {
  const LStr* name = nullptr;
  Value object;
  Value key;
};

LuaResult<Target> eval_target(State& state, EnvRef& env, Frame& frame, const Expr& t) {
  Target out;
  if (t.kind == EK::Name) {
    out.name = &t.str;
  } else if (t.kind == EK::Index) {
    RW_TRY_ASSIGN(out.object, eval(state, env, frame, *t.a));
    RW_TRY_ASSIGN(out.key, eval(state, env, frame, *t.b));
  } else {
    return rt("cannot assign to this expression");
  }
  return out;
}

LuaStatus store(State& state, EnvRef& env, Frame& frame, Target& t, Value v) {
  if (t.name) {
    assign_name(state, env, frame, *t.name, std::move(v));
    return {};
  }
  return set_index(state, t.object, t.key, std::move(v));
}

LuaResult<Flow> exec_assign(State& state, EnvRef& env, Frame& frame, const Stat& s) {
  if (s.targets.size() == 1 && s.values.size() == 1 && s.targets[0].kind == EK::Name) {
    RW_TRY_ASSIGN(Value v, eval(state, env, frame, s.values[0]));
    assign_name(state, env, frame, s.targets[0].str, std::move(v));
    return Flow{};
  }
  if (s.targets.size() == 1 && s.values.size() == 1) {
    RW_TRY_ASSIGN(Target t, eval_target(state, env, frame, s.targets[0]));
    RW_TRY_ASSIGN(Value v, eval(state, env, frame, s.values[0]));
    RW_TRY(store(state, env, frame, t, std::move(v)));
    return Flow{};
  }
  std::vector<Target> targets;
  targets.reserve(s.targets.size());
  for (const Expr& t : s.targets) {
    RW_TRY_ASSIGN(Target x, eval_target(state, env, frame, t));
    targets.push_back(std::move(x));
  }
  std::vector<Value> values;
  RW_TRY(eval_list(state, env, frame, s.values, values));
  for (std::size_t i = targets.size(); i-- > 0;) {
    RW_TRY(store(state, env, frame, targets[i], i < values.size() ? values[i] : Value()));
  }
  return Flow{};
}

LuaResult<Flow> exec_local(State& state, EnvRef& env, Frame& frame, const Stat& s, ToClose& tbc) {
  if (s.names.size() == 1 && s.names[0].second == Attr::Plain && s.values.size() == 1 &&
      s.values[0].kind != EK::Call && s.values[0].kind != EK::MethodCall && s.values[0].kind != EK::Vararg) {
    RW_TRY_ASSIGN(Value v, eval(state, env, frame, s.values[0]));
    push(env, s.names[0].first, std::move(v));
    return Flow{};
  }
  std::vector<Value> values;
  RW_TRY(eval_list(state, env, frame, s.values, values));
  for (std::size_t i = 0; i < s.names.size(); ++i) {
    Value v = i < values.size() ? std::move(values[i]) : Value();
    if (s.names[i].second == Attr::Close && truthy(v)) {
      if (!meta(v, "__close")) {
        return rt(rw_core::cat("variable '", s.names[i].first->view(), "' got a non-closable value"));
      }
      tbc.push_back(v);
    }
    push(env, s.names[i].first, std::move(v));
  }
  return Flow{};
}

// One loop body: Normal continues, Break stops normally, the rest leave.
enum class After { Continue, Stop };

After after_body(Flow& f) {
  if (f.kind == Flow::Kind::Normal) return After::Continue;
  if (f.kind == Flow::Kind::Break) f.kind = Flow::Kind::Normal;
  return After::Stop;
}

LuaResult<Flow> iteration(State& state, const EnvRef& env, Frame& frame, const Stat& s, Value control) {
  EnvRef inner = env;
  push(inner, s.names[0].first, std::move(control));
  return run_stats(state, inner, frame, s.body);
}

LuaResult<Flow> num_for(State& state, EnvRef& env, Frame& frame, const Stat& s) {
  RW_TRY_ASSIGN(Value start, eval(state, env, frame, s.targets[0]));
  RW_TRY_ASSIGN(Value limit, eval(state, env, frame, s.targets[1]));
  Value step = Value::integer(1);
  if (s.targets.size() > 2) {
    RW_TRY_ASSIGN(step, eval(state, env, frame, s.targets[2]));
  }
  const auto numeric = [](const Value& v) { return v.is_number() || v.is_integer(); };
  if (!numeric(start)) return rt("'for' initial value must be a number");
  if (!numeric(limit)) return rt("'for' limit must be a number");
  if (!numeric(step)) return rt("'for' step must be a number");

  if (start.is_integer() && step.is_integer()) {
    const std::int64_t st = step.integer_value();
    if (st == 0) return rt("'for' step is zero");
    const std::int64_t i0 = start.integer_value();
    std::int64_t lim = 0;
    if (limit.is_integer()) {
      lim = limit.integer_value();
    } else {
      const double l = limit.number_value();
      if (std::isnan(l)) return Flow{};
      constexpr double kEdge = 9.3e18;
      const double r = st > 0 ? std::floor(l) : std::ceil(l);
      if (st > 0) {
        if (r >= kEdge) lim = INT64_MAX;
        else if (r <= -kEdge) return Flow{};
        else lim = static_cast<std::int64_t>(r);
      } else {
        if (r <= -kEdge) lim = INT64_MIN;
        else if (r >= kEdge) return Flow{};
        else lim = static_cast<std::int64_t>(r);
      }
    }
    if ((st > 0 && i0 > lim) || (st < 0 && i0 < lim)) return Flow{};
    const I128 span = st > 0 ? static_cast<I128>(lim) - i0 : static_cast<I128>(i0) - lim;
    const I128 by = st > 0 ? static_cast<I128>(st) : -static_cast<I128>(st);
    auto count = static_cast<U128>(span / by);
    std::int64_t i = i0;
    for (;;) {
      RW_TRY(state.charge_step());
      RW_TRY_ASSIGN(Flow f, iteration(state, env, frame, s, Value::integer(i)));
      if (after_body(f) == After::Stop) return f;
      if (count == 0) return Flow{};
      --count;
      i = static_cast<std::int64_t>(static_cast<std::uint64_t>(i) + static_cast<std::uint64_t>(st));
    }
  }
  const double st = *step.as_number();
  const double lim = *limit.as_number();
  if (st == 0) return rt("'for' step is zero");
  for (double x = *start.as_number(); (st > 0 && x <= lim) || (st < 0 && lim <= x); x += st) {
    RW_TRY(state.charge_step());
    RW_TRY_ASSIGN(Flow f, iteration(state, env, frame, s, Value::number(x)));
    if (after_body(f) == After::Stop) return f;
  }
  return Flow{};
}

LuaResult<Flow> generic_for(State& state, EnvRef& env, Frame& frame, const Stat& s) {
  std::vector<Value> vals;
  RW_TRY(eval_list(state, env, frame, s.values, vals));
  if (frame.mode == kMode50 && !vals.empty() && vals[0].is_table()) {
    Value third = vals.size() > 2 ? vals[2] : Value();
    Value next = lookup(state, env.get(), *frame.globals, value::lstr("next"));
    vals = {std::move(next), vals[0], std::move(third)};
  }
  vals.resize(4);
  const Value f = vals[0];
  const Value st = vals[1];
  Value control = vals[2];
  const Value closing = vals[3];
  auto finish = [&](LuaResult<Flow> outcome) -> LuaResult<Flow> {
    const LuaError* err = outcome.ok() ? nullptr : &outcome.error();
    auto closed = close_value(state, closing, err);
    if (!closed.ok()) return std::move(closed).error();
    return outcome;
  };
  for (;;) {
    RW_TRY(state.charge_step());
    auto r = call(state, f, {st, control});
    if (!r.ok()) return finish(std::move(r).error());
    std::vector<Value>& results = *r;
    if (results.empty() || results[0].is_nil()) return finish(Flow{});
    control = results[0];
    EnvRef inner = env;
    for (std::size_t i = 0; i < s.names.size(); ++i) {
      push(inner, s.names[i].first, i < results.size() ? results[i] : Value());
    }
    auto body = run_stats(state, inner, frame, s.body);
    if (!body.ok()) return finish(std::move(body).error());
    if (after_body(*body) == After::Stop) return finish(std::move(body));
  }
}

LuaResult<Flow> exec_stat(State& state, EnvRef& env, Frame& frame, const Stat& s, ToClose& tbc) {
  switch (s.kind) {
    case SK::Call: {
      RW_TRY_ASSIGN(std::vector<Value> dropped, eval_multi(state, env, frame, s.targets[0]));
      give_values(std::move(dropped));
      return Flow{};
    }
    case SK::Assign: return exec_assign(state, env, frame, s);
    case SK::Local: return exec_local(state, env, frame, s, tbc);
    case SK::LocalFunction: {
      Env* b = push(env, s.name, Value());
      b->value = closure(state, s.func, env, frame.globals, frame.mode);
      return Flow{};
    }
    case SK::Do: return nested(state, env, frame, s.body);
    case SK::While: {
      for (;;) {
        RW_TRY(state.charge_step());
        RW_TRY_ASSIGN(Value c, eval(state, env, frame, s.targets[0]));
        if (!truthy(c)) return Flow{};
        RW_TRY_ASSIGN(Flow f, nested(state, env, frame, s.body));
        if (after_body(f) == After::Stop) return f;
      }
    }
    case SK::Repeat: {
      for (;;) {
        RW_TRY(state.charge_step());
        EnvRef inner = env;
        RW_TRY_ASSIGN(Flow f, run_stats(state, inner, frame, s.body));
        if (after_body(f) == After::Stop) return f;
        RW_TRY_ASSIGN(Value c, eval(state, inner, frame, s.targets[0]));
        if (truthy(c)) return Flow{};
      }
    }
    case SK::If: {
      for (const auto& [cond, body] : s.clauses) {
        RW_TRY_ASSIGN(Value c, eval(state, env, frame, cond));
        if (truthy(c)) return nested(state, env, frame, body);
      }
      if (s.else_body) return nested(state, env, frame, *s.else_body);
      return Flow{};
    }
    case SK::NumericFor: return num_for(state, env, frame, s);
    case SK::GenericFor: return generic_for(state, env, frame, s);
    case SK::Return: {
      Flow f;
      f.kind = Flow::Kind::Return;
      if (!s.values.empty()) f.values = take_values();
      if (s.values.size() == 1 && s.values[0].kind != EK::Call && s.values[0].kind != EK::MethodCall &&
          s.values[0].kind != EK::Vararg) {
        RW_TRY_ASSIGN(Value v, eval(state, env, frame, s.values[0]));
        f.values.push_back(std::move(v));
      } else {
        RW_TRY(eval_list(state, env, frame, s.values, f.values));
      }
      return f;
    }
    case SK::Break: {
      Flow f;
      f.kind = Flow::Kind::Break;
      return f;
    }
    case SK::Goto: {
      Flow f;
      f.kind = Flow::Kind::Goto;
      f.label = s.name;
      return f;
    }
    case SK::Label: return Flow{};
    case SK::Global: {
      if (s.values.empty()) return Flow{};
      std::vector<Value> values;
      RW_TRY(eval_list(state, env, frame, s.values, values));
      for (std::size_t i = 0; i < s.names.size(); ++i) {
        (void)state.set_global_value(Value(s.names[i].first), i < values.size() ? values[i] : Value());
      }
      return Flow{};
    }
  }
  return Flow{};
}

bool same(const LStr& a, const LStr& b) { return a.get() == b.get() || a->view() == b->view(); }

}  // namespace

LuaStatus close_value(State& state, const Value& v, const LuaError* error) {
  if (!truthy(v)) return {};
  auto m = meta(v, "__close");
  if (!m) return {};
  Value msg = error ? Value::str(error->message()) : Value();
  RW_TRY(call(state, *m, {v, std::move(msg)}));
  return {};
}

LuaResult<Flow> run_stats(State& state, EnvRef& env, Frame& frame, const Block& block) {
  ToClose tbc;
  std::vector<std::pair<LStr, EnvRef>> labels;
  LuaResult<Flow> outcome = Flow{};
  std::size_t i = 0;
  const std::size_t n = block.size();
  while (i < n) {
    const Stat& s = block[i];
    if (auto c = state.charge_step(); !c.ok()) {
      outcome = std::move(c).error();
      break;
    }
    if (s.line != 0) set_line(state, s.line);
    if (s.kind == SK::Label) {
      bool replaced = false;
      for (auto& [name, at] : labels) {
        if (same(name, s.name)) {
          at = env;
          replaced = true;
        }
      }
      if (!replaced) labels.emplace_back(s.name, env);
    }
    auto r = exec_stat(state, env, frame, s, tbc);
    if (!r.ok()) {
      outcome = std::move(r);
      break;
    }
    Flow& f = *r;
    if (f.kind == Flow::Kind::Normal) {
      ++i;
      continue;
    }
    if (f.kind != Flow::Kind::Goto) {
      outcome = std::move(r);
      break;
    }
    // A label reached before restores the bindings of that moment; a label
    // further on keeps the current ones.
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
      if (same(it->first, f.label)) {
        env = it->second;
        break;
      }
    }
    std::size_t j = 0;
    while (j < n && !(block[j].kind == SK::Label && same(block[j].name, f.label))) ++j;
    if (j < n) {
      i = j + 1;
      continue;
    }
    outcome = std::move(r);
    break;
  }
  for (auto it = tbc.rbegin(); it != tbc.rend(); ++it) {
    const LuaError* err = outcome.ok() ? nullptr : &outcome.error();
    auto closed = close_value(state, *it, err);
    if (!closed.ok()) outcome = std::move(closed).error();
  }
  return outcome;
}

LuaResult<std::vector<Value>> run_chunk_in(State& state, std::shared_ptr<const ast55::Func> func, int mode) {
  Rc<Table> globals = mode == kMode50 ? stdlib50::overlay50(state) : stdlib55::overlay(state);
  auto c = value::make_rc<Closure55>(std::move(func), std::move(globals), EnvRef(), mode);
  return c->call(state, {});
}

}  // namespace rw_lua::interp55
