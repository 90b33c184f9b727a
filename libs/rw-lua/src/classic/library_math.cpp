// The classic math functions.
#include <algorithm>
#include <bit>
#include <cmath>

#include "classic/library_results.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/core/fdlibm.hpp"

namespace rw_lua::stdlib {

namespace {

using results::none;
using results::num;
using results::one;

template <double (*F)(double)>
Results unary_math(Args args, std::string_view name) {
  RW_TRY_ASSIGN(const double x, num_arg(args, 0, name));
  return one(num(F(x)));
}

double abs_of(double x) { return std::fabs(x); }
double ceil_of(double x) { return std::ceil(x); }
double floor_of(double x) { return std::floor(x); }
double sqrt_of(double x) { return std::sqrt(x); }

Results extreme(Args args, std::string_view name, bool want_max) {
  if (args.empty()) return LuaError::runtime(rw_core::cat("bad argument #1 to `", name, "' (number expected, got no value)"));
  RW_TRY_ASSIGN(double r, num_arg(args, 0, name));
  for (std::size_t k = 1; k < args.size(); ++k) {
    RW_TRY_ASSIGN(const double x, num_arg(args, k, name));
    if (want_max ? x > r : x < r) r = x;
  }
  return one(num(r));
}

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

double random_step(State& state) {
  std::uint64_t s = state.random_state;
  if (s == 0) s = kGolden;
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  state.random_state = s;
  return static_cast<double>(s >> 11) * 0x1p-53;
}

}  // namespace

Results math_abs(State&, Args args) { return unary_math<abs_of>(args, "abs"); }
Results math_ceil(State&, Args args) { return unary_math<ceil_of>(args, "ceil"); }
Results math_floor(State&, Args args) { return unary_math<floor_of>(args, "floor"); }
Results math_sqrt(State&, Args args) { return unary_math<sqrt_of>(args, "sqrt"); }
Results math_sin(State&, Args args) { return unary_math<fdlibm::sin>(args, "sin"); }
Results math_cos(State&, Args args) { return unary_math<fdlibm::cos>(args, "cos"); }
Results math_exp(State&, Args args) { return unary_math<fdlibm::exp>(args, "exp"); }
Results math_log(State&, Args args) { return unary_math<fdlibm::log>(args, "log"); }
Results math_max(State&, Args args) { return extreme(args, "max", true); }
Results math_min(State&, Args args) { return extreme(args, "min", false); }

Results math_mod(State&, Args args) {
  RW_TRY_ASSIGN(const double x, num_arg(args, 0, "mod"));
  RW_TRY_ASSIGN(const double y, num_arg(args, 1, "mod"));
  return one(num(std::fmod(x, y)));
}

Results math_random(State& state, Args args) {
  if (args.empty()) return one(num(random_step(state)));
  if (args.size() == 1) {
    RW_TRY_ASSIGN(const double m, num_arg(args, 0, "random"));
    const double top = static_cast<double>(whole(m));
    const double u = random_step(state);
    return one(num(std::min(std::floor(u * top) + 1, top)));
  }
  RW_TRY_ASSIGN(const double a, num_arg(args, 0, "random"));
  RW_TRY_ASSIGN(const double b, num_arg(args, 1, "random"));
  const std::int64_t lo = whole(a);
  const std::int64_t hi = whole(b);
  const auto width = static_cast<std::int64_t>(static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1u);
  const double u = random_step(state);
  return one(num(static_cast<double>(lo) + std::floor(static_cast<double>(width) * u)));
}

Results math_randomseed(State& state, Args args) {
  RW_TRY_ASSIGN(const double x, num_arg(args, 0, "randomseed"));
  state.random_state = std::bit_cast<std::uint64_t>(x) ^ kGolden;
  return none();
}

}  // namespace rw_lua::stdlib
