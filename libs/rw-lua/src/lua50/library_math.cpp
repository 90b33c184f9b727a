// The 5.0 math table: the classic math functions and ten natives of its own.
#include <algorithm>
#include <cmath>
#include <limits>

#include "lua50/library_tables.hpp"
#include "rw/core/result.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/core/fdlibm.hpp"
#include "rw/lua/lua50/library.hpp"

namespace rw_lua::stdlib50 {

using Results = LuaResult<std::vector<Value>>;
using Args = std::span<const Value>;

namespace {

constexpr double kPi = 3.141592653589793;

Results numbers(double a) { return std::vector<Value>{Value::number(a)}; }
Results numbers(double a, double b) { return std::vector<Value>{Value::number(a), Value::number(b)}; }

// A native of one number argument.
template <double (*F)(double)>
Value unary(State& state, std::string_view name) {
  return native(state, [name](State&, Args args, Native&) -> Results {
    RW_TRY_ASSIGN(const double x, num(args, 0, name));
    return numbers(F(x));
  });
}

// A native of two number arguments.
template <double (*F)(double, double)>
Value binary(State& state, std::string_view name) {
  return native(state, [name](State&, Args args, Native&) -> Results {
    RW_TRY_ASSIGN(const double x, num(args, 0, name));
    RW_TRY_ASSIGN(const double y, num(args, 1, name));
    return numbers(F(x, y));
  });
}

double rad(double x) { return x * kPi / 180; }
double deg(double x) { return x * 180 / kPi; }

Results frexp50(State&, Args args, Native&) {
  RW_TRY_ASSIGN(const double x, num(args, 0, "frexp"));
  if (x == 0 || !std::isfinite(x)) return numbers(x, 0);
  int e = 0;
  const double m = std::frexp(x, &e);
  return numbers(m, e);
}

// m times 2^e, the exponent truncated and bounded first (NaN counts as 0).
double ldexp50(double m, double e) {
  const double bounded = std::isnan(e) ? 0 : std::clamp(std::trunc(e), -4200.0, 4200.0);
  return std::ldexp(m, static_cast<int>(bounded));
}

}  // namespace

void install_math50(State& state, Table& overlay) {
  Rc<Table> t = state.new_table();
  setf(*t, "pi", Value::number(kPi));
  setf(*t, "huge", Value::number(std::numeric_limits<double>::infinity()));
  for (const std::string_view name : {"abs", "ceil", "cos", "exp", "floor", "log", "max", "min", "mod", "random",
                                      "randomseed", "sin", "sqrt"}) {
    copy_global(state, *t, name, name);
  }
  setf(*t, "acos", unary<fdlibm::acos>(state, "acos"));
  setf(*t, "asin", unary<fdlibm::asin>(state, "asin"));
  setf(*t, "atan", unary<fdlibm::atan>(state, "atan"));
  setf(*t, "log10", unary<fdlibm::log10>(state, "log10"));
  setf(*t, "rad", unary<rad>(state, "rad"));
  setf(*t, "deg", unary<deg>(state, "deg"));
  setf(*t, "atan2", binary<fdlibm::atan2>(state, "atan2"));
  setf(*t, "pow", binary<fdlibm::pow>(state, "pow"));
  setf(*t, "frexp", native(state, frexp50));
  setf(*t, "ldexp", binary<ldexp50>(state, "ldexp"));
  setf(overlay, "math", Value(std::move(t)));
}

}  // namespace rw_lua::stdlib50
