// The 5.5 math table: constants, the integer-aware rounding functions and
// thin wrappers of the classic random generator.
#include <cmath>
#include <limits>
#include <string>

#include "rw/core/result.hpp"
#include "rw/lua/core/fdlibm.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/lua55/library.hpp"

namespace rw_lua::stdlib55 {

using Results = LuaResult<std::vector<Value>>;
using Args = std::span<const Value>;

namespace {

Results one(Value v) { return std::vector<Value>{std::move(v)}; }

#define RW_MATH_UNARY(NAME, EXPR)                                  \
  Results NAME##_impl(State&, Args args, Native55&) {              \
    RW_TRY_ASSIGN(const double x, num(args, 0, #NAME));            \
    return one(Value::number(EXPR));                               \
  }

RW_MATH_UNARY(sqrt, std::sqrt(x))
RW_MATH_UNARY(sin, fdlibm::sin(x))
RW_MATH_UNARY(cos, fdlibm::cos(x))
RW_MATH_UNARY(tan, fdlibm::tan(x))
RW_MATH_UNARY(asin, fdlibm::asin(x))
RW_MATH_UNARY(acos, fdlibm::acos(x))
RW_MATH_UNARY(exp, fdlibm::exp(x))

#undef RW_MATH_UNARY

Results atan_impl(State&, Args args, Native55&) {
  RW_TRY_ASSIGN(const double y, num(args, 0, "atan"));
  double x = 1.0;
  if (args.size() > 1 && !args[1].is_nil()) {
    RW_TRY_ASSIGN(x, num(args, 1, "atan"));
  }
  return one(Value::number(fdlibm::atan2(y, x)));
}

Results log_impl(State&, Args args, Native55&) {
  RW_TRY_ASSIGN(const double x, num(args, 0, "log"));
  if (args.size() < 2 || args[1].is_nil()) return one(Value::number(fdlibm::log(x)));
  RW_TRY_ASSIGN(const double b, num(args, 1, "log"));
  if (b == 2) return one(Value::number(fdlibm::log2(x)));
  if (b == 10) return one(Value::number(fdlibm::log10(x)));
  return one(Value::number(fdlibm::log(x) / fdlibm::log(b)));
}

Value rounded(double r) {
  if (auto k = fit_integer(r)) return Value::integer(*k);
  return Value::number(r);
}

Results floor_impl(State&, Args args, Native55&) {
  if (!args.empty() && args[0].is_integer()) return one(args[0]);
  RW_TRY_ASSIGN(const double x, num(args, 0, "floor"));
  return one(rounded(std::floor(x)));
}

Results ceil_impl(State&, Args args, Native55&) {
  if (!args.empty() && args[0].is_integer()) return one(args[0]);
  RW_TRY_ASSIGN(const double x, num(args, 0, "ceil"));
  return one(rounded(std::ceil(x)));
}

Results abs_impl(State&, Args args, Native55&) {
  if (!args.empty() && args[0].is_integer()) {
    const std::int64_t i = args[0].integer_value();
    const auto u = static_cast<std::uint64_t>(i);
    return one(Value::integer(static_cast<std::int64_t>(i < 0 ? std::uint64_t{0} - u : u)));
  }
  RW_TRY_ASSIGN(const double x, num(args, 0, "abs"));
  return one(Value::number(std::fabs(x)));
}

Results fmod_impl(State&, Args args, Native55&) {
  if (args.size() >= 2 && args[0].is_integer() && args[1].is_integer()) {
    const std::int64_t a = args[0].integer_value();
    const std::int64_t b = args[1].integer_value();
    if (b == 0) return bad_arg(2, "fmod", "zero");
    if (b == -1) return one(Value::integer(0));
    return one(Value::integer(a % b));
  }
  RW_TRY_ASSIGN(const double x, num(args, 0, "fmod"));
  RW_TRY_ASSIGN(const double y, num(args, 1, "fmod"));
  return one(Value::number(std::fmod(x, y)));
}

Results modf_impl(State&, Args args, Native55&) {
  RW_TRY_ASSIGN(const double x, num(args, 0, "modf"));
  const double t = std::trunc(x);
  const double frac = std::isinf(x) ? 0.0 : x - t;
  return std::vector<Value>{Value::number(t), Value::number(frac)};
}

Results tointeger_impl(State&, Args args, Native55&) {
  const Value v = arg(args, 0);
  if (v.is_integer()) return one(v);
  if (v.is_number() && std::trunc(v.number_value()) == v.number_value()) {
    if (auto k = fit_integer(v.number_value())) return one(Value::integer(*k));
  }
  return one(Value());
}

Results type_impl(State&, Args args, Native55&) {
  const Value v = arg(args, 0);
  if (v.is_integer()) return one(Value::str("integer"));
  if (v.is_number()) return one(Value::str("float"));
  return one(Value());
}

Results extremum(Args args, std::string_view name, bool largest) {
  RW_TRY_ASSIGN(double best_x, num(args, 0, name));
  std::size_t best = 0;
  for (std::size_t k = 1; k < args.size(); ++k) {
    RW_TRY_ASSIGN(const double x, num(args, k, name));
    if (largest ? x > best_x : x < best_x) {
      best_x = x;
      best = k;
    }
  }
  return one(args[best]);
}

Results max_impl(State&, Args args, Native55&) { return extremum(args, "max", true); }
Results min_impl(State&, Args args, Native55&) { return extremum(args, "min", false); }

Results random_impl(State& state, Args args, Native55& self) {
  bool all_int = true;
  for (const Value& v : args) all_int = all_int && v.is_integer();
  RW_TRY_ASSIGN(std::vector<Value> r,
                interp55::call(state, self.held[0], std::vector<Value>(args.begin(), args.end())));
  if (!args.empty() && all_int) {
    for (Value& v : r) {
      if (!v.is_number()) continue;
      const double x = v.number_value();
      std::int64_t k = 0;
      if (std::isnan(x)) k = 0;
      else if (x >= 9223372036854775808.0) k = INT64_MAX;
      else if (x <= -9223372036854775808.0) k = INT64_MIN;
      else k = static_cast<std::int64_t>(x);
      v = Value::integer(k);
    }
  }
  return r;
}

Results randomseed_impl(State& state, Args args, Native55& self) {
  return interp55::call(state, self.held[0], std::vector<Value>(args.begin(), args.end()));
}

}  // namespace

Rc<Table> make_math_table(State& state) {
  Rc<Table> t = state.new_table();
  set(*t, "pi", Value::number(3.141592653589793));
  set(*t, "huge", Value::number(std::numeric_limits<double>::infinity()));
  set(*t, "maxinteger", Value::integer(INT64_MAX));
  set(*t, "mininteger", Value::integer(INT64_MIN));
  set(*t, "sqrt", native(sqrt_impl));
  set(*t, "sin", native(sin_impl));
  set(*t, "cos", native(cos_impl));
  set(*t, "tan", native(tan_impl));
  set(*t, "asin", native(asin_impl));
  set(*t, "acos", native(acos_impl));
  set(*t, "exp", native(exp_impl));
  set(*t, "atan", native(atan_impl));
  set(*t, "log", native(log_impl));
  set(*t, "floor", native(floor_impl));
  set(*t, "ceil", native(ceil_impl));
  set(*t, "abs", native(abs_impl));
  set(*t, "fmod", native(fmod_impl));
  set(*t, "modf", native(modf_impl));
  set(*t, "tointeger", native(tointeger_impl));
  set(*t, "type", native(type_impl));
  set(*t, "max", native(max_impl));
  set(*t, "min", native(min_impl));
  set(*t, "random", native(random_impl, {state.get_global("random")}));
  set(*t, "randomseed", native(randomseed_impl, {state.get_global("randomseed")}));
  return t;
}

}  // namespace rw_lua::stdlib55
