// The classic table, math and os functions.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/text_util.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/classic/ops.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/lua/core/fdlibm.hpp"

namespace rw_lua::stdlib {

namespace {

Results none() { return std::vector<Value>{}; }
Results one(Value v) {
  std::vector<Value> out;
  out.push_back(std::move(v));
  return out;
}
Value num(double x) { return Value::number(x); }
Value key(std::int64_t i) { return Value::number(static_cast<double>(i)); }

// The first result of a call; nil when it returned nothing.
LuaResult<Value> first_of(State& state, const Value& f, std::vector<Value> args) {
  RW_TRY_ASSIGN(std::vector<Value> r, interp::call_value(state, f, std::move(args)));
  if (r.empty()) return Value();
  return std::move(r.front());
}

// A table position: NaN and everything below 1 give 1.
std::int64_t position(double x) {
  if (std::isnan(x)) return 1;
  const std::int64_t p = whole(x);
  return p < 1 ? 1 : p;
}

}  // namespace

// ---- tables ----

Results base_foreach(State& state, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "foreach"));
  RW_TRY_ASSIGN(Value f, fn_arg(args, 1, "foreach"));
  auto pairs = t->pairs();
  t.reset();
  for (auto& [k, v] : pairs) {
    RW_TRY_ASSIGN(Value r, first_of(state, f, {k, v}));
    if (!r.is_nil()) return one(std::move(r));
  }
  return none();
}

Results base_foreachi(State& state, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "foreachi"));
  RW_TRY_ASSIGN(Value f, fn_arg(args, 1, "foreachi"));
  const std::int64_t n = t->array_len();
  RW_TRY(check_list_size(n));
  for (std::int64_t i = 1; i <= n; ++i) {
    RW_TRY_ASSIGN(Value r, first_of(state, f, {key(i), t->raw_get_int(i)}));
    if (!r.is_nil()) return one(std::move(r));
  }
  return none();
}

Results base_getn(State&, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "getn"));
  return one(num(static_cast<double>(t->array_len())));
}

Results base_tinsert(State&, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "tinsert"));
  const std::int64_t border = t->array_len();
  std::optional<std::int64_t> at;
  if (args.size() == 3) {
    RW_TRY_ASSIGN(const double p, num_arg(args, 1, "tinsert"));
    at = position(p);
  } else if (args.size() != 2) {
    return LuaError::runtime("bad argument #2 to `tinsert' (number expected, got no value)");
  }
  RW_TRY(check_list_size(border));
  const std::int64_t n = std::max<std::int64_t>(border, 0);
  const std::int64_t pos = at.value_or(n + 1);
  if (pos > n + 1) return none();
  for (std::int64_t i = n; i >= pos; --i) (void)t->raw_set(key(i + 1), t->raw_get_int(i));
  (void)t->raw_set(key(pos), args.back());
  return none();
}

Results base_tremove(State&, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "tremove"));
  const std::int64_t n = t->array_len();
  std::int64_t pos = n;
  if (args.size() >= 2 && args[1].is_number()) pos = position(args[1].number_value());
  if (n <= 0 || pos > n) return one(Value());
  RW_TRY(check_list_size(n));
  Value removed = t->raw_get_int(pos);
  for (std::int64_t i = pos; i < n; ++i) (void)t->raw_set(key(i), t->raw_get_int(i + 1));
  (void)t->raw_set(key(n), Value());
  return one(std::move(removed));
}

namespace {

// The default order of "sort": numbers and strings among themselves.
bool default_less(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) return a.number_value() < b.number_value();
  if (a.is_str() && b.is_str()) return a.str_ptr()->view() < b.str_ptr()->view();
  return false;
}

}  // namespace

Results base_sort(State& state, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "sort"));
  const Value cmp = args.size() >= 2 && args[1].is_function() ? args[1] : Value();
  RW_TRY(check_list_size(t->array_len()));
  std::vector<Value> v = t->array_slice();
  const std::size_t n = v.size();
  std::vector<Value> next;
  next.reserve(n);
  std::vector<Value> call_args;
  for (std::size_t w = 1; w < n; w *= 2) {
    next.clear();
    for (std::size_t lo = 0; lo < n; lo += 2 * w) {
      const std::size_t mid = std::min(lo + w, n);
      const std::size_t hi = std::min(lo + 2 * w, n);
      std::size_t i = lo;
      std::size_t j = mid;
      while (i < mid && j < hi) {
        bool less;
        if (cmp.is_nil()) {
          less = default_less(v[i], v[j]);
        } else {
          RW_TRY_ASSIGN(Value r, first_of(state, cmp, {v[i], v[j]}));
          less = interp::truthy(r);
        }
        next.push_back(std::move(less ? v[i++] : v[j++]));
      }
      for (; i < mid; ++i) next.push_back(std::move(v[i]));
      for (; j < hi; ++j) next.push_back(std::move(v[j]));
    }
    v.swap(next);
  }
  for (std::size_t k = 0; k < n; ++k) (void)t->raw_set(key(static_cast<std::int64_t>(k + 1)), std::move(v[k]));
  return none();
}

// ---- math ----

namespace {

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

// ---- os ----

namespace {

// A decimal floating-point text: optional sign, digits with an optional
// fraction and exponent, or inf, infinity, nan in any case.
std::optional<double> parse_decimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const std::string lower = rw_core::ascii_lower(s);
  double x = 0;
  if (lower == "inf" || lower == "infinity") {
    x = INFINITY;
  } else if (lower == "nan") {
    x = NAN;
  } else {
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.')) return std::nullopt;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x, std::chars_format::general);
    if (end != s.data() + s.size()) return std::nullopt;
    if (ec != std::errc() && ec != std::errc::result_out_of_range) return std::nullopt;
  }
  return negative ? -x : x;
}

std::optional<double> env_fixed_time() {
  const char* raw = std::getenv(kFixedTimeVar);
  if (!raw) return std::nullopt;
  const std::string_view text(raw);
  if (!rw_core::valid_utf8(text)) return std::nullopt;
  return parse_decimal(rw_core::trim(text));
}

void append_padded(std::string& out, std::int64_t v, int width) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
  out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string format_date(std::string_view format, double t) {
  const std::int64_t total = whole(std::floor(t));
  const std::int64_t days = total / 86400;
  const std::int64_t secs = total % 86400;
  const std::int64_t hour = secs / 3600;
  const std::int64_t minute = (secs % 3600) / 60;
  const std::int64_t second = secs % 60;

  // Days beyond a trillion years make no sense as a date; keeping them there
  // keeps the calendar arithmetic inside the 64-bit range.
  const std::int64_t z = std::clamp<std::int64_t>(days, -(std::int64_t{1} << 40), std::int64_t{1} << 40) + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t year = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  if (month <= 2) ++year;

  const std::string text = detail::utf8_lossy(format);
  std::string out;
  std::size_t i = 0;
  auto char_len = [&](std::size_t at) {
    const std::size_t n = rw_core::utf8_sequence_length(text, at);
    return n == 0 ? std::size_t{1} : n;
  };
  while (i < text.size()) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      const std::size_t n = char_len(i);
      out.append(text, i, n);
      i += n;
      continue;
    }
    const char c = text[i + 1];
    switch (c) {
      case 'H': append_padded(out, hour, 2); break;
      case 'M': append_padded(out, minute, 2); break;
      case 'S': append_padded(out, second, 2); break;
      case 'd': append_padded(out, day, 2); break;
      case 'm': append_padded(out, month, 2); break;
      case 'y': append_padded(out, year % 100, 2); break;
      case 'Y': append_padded(out, year, 4); break;
      default: {
        const std::size_t n = char_len(i + 1);
        out.append(text, i + 1, n);
        i += 1 + n;
        continue;
      }
    }
    i += 2;
  }
  return out;
}

Results os_date(State& state, Args args) {
  RW_TRY_ASSIGN(LStr format, str_arg(args, 0, "date"));
  double t = 0;
  if (auto given = num_arg(args, 1, "date"); given.ok()) {
    t = *given;
  } else if (auto env = env_fixed_time()) {
    t = *env;
  } else if (state.fixed_clock) {
    t = *state.fixed_clock;
  }
  return one(Value::str(format_date(format->view(), t)));
}

Results os_exit(State&, Args) {
  return LuaError::runtime("exit is not available: this host gives scripts no access to the machine");
}

Results os_getenv(State&, Args args) {
  RW_TRY_ASSIGN(LStr name_bytes, str_arg(args, 0, "getenv"));
  const std::string name = detail::utf8_lossy(name_bytes->view());
  if (!name.starts_with(kEnvPrefix) || name.find('\0') != std::string::npos) return one(Value());
  const char* raw = std::getenv(name.c_str());
  if (!raw || !rw_core::valid_utf8(raw)) return one(Value());
  return one(Value::str(raw));
}

}  // namespace rw_lua::stdlib
