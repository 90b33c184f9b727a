// The classic table functions.
#include <algorithm>
#include <cmath>

#include "classic/library_results.hpp"
#include "rw/core/result.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/classic/ops.hpp"
#include "rw/lua/core/call.hpp"

namespace rw_lua::stdlib {

namespace {

using results::none;
using results::num;
using results::one;

Value key(std::int64_t i) { return Value::number(static_cast<double>(i)); }

// The first result of a call; nil when it returned nothing.
LuaResult<Value> first_of(State& state, const Value& f, std::vector<Value> args) {
  RW_TRY_ASSIGN(std::vector<Value> r, interp::call_value(state, f, std::move(args)));
  if (r.empty()) return Value();
  return std::move(r.front());
}

// Moves the border of a list that keeps it in a numeric "n" field, as
// tinsert and tremove do: a list made as {n = 0} grows and shrinks with
// them. A list without such a field is left alone.
void follow_border(Table& t, std::int64_t border) {
  const Value n = t.raw_get_str("n");
  if (n.is_number() || n.is_integer()) (void)t.raw_set(Value::str("n"), Value::number(static_cast<double>(border)));
}

// A table position: NaN and everything below 1 give 1.
std::int64_t position(double x) {
  if (std::isnan(x)) return 1;
  const std::int64_t p = whole(x);
  return p < 1 ? 1 : p;
}

}  // namespace

Results base_foreach(State& state, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "foreach"));
  RW_TRY_ASSIGN(Value f, fn_arg(args, 1, "foreach"));
  RW_TRY(state.charge_work(t->size()));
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
    RW_TRY(state.charge_work(1));
    RW_TRY_ASSIGN(Value r, first_of(state, f, {key(i), t->raw_get_int(i)}));
    if (!r.is_nil()) return one(std::move(r));
  }
  return none();
}

Results base_getn(State&, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "getn"));
  return one(num(static_cast<double>(t->array_len())));
}

Results base_tinsert(State& state, Args args) {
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
  RW_TRY(state.charge_work(static_cast<std::uint64_t>(n - pos + 1)));
  for (std::int64_t i = n; i >= pos; --i) (void)t->raw_set(key(i + 1), t->raw_get_int(i));
  (void)t->raw_set(key(pos), args.back());
  follow_border(*t, n + 1);
  return none();
}

Results base_tremove(State& state, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "tremove"));
  const std::int64_t n = t->array_len();
  std::int64_t pos = n;
  if (args.size() >= 2 && args[1].is_number()) pos = position(args[1].number_value());
  if (n <= 0 || pos > n) return one(Value());
  RW_TRY(check_list_size(n));
  RW_TRY(state.charge_work(static_cast<std::uint64_t>(n - pos + 1)));
  Value removed = t->raw_get_int(pos);
  for (std::int64_t i = pos; i < n; ++i) (void)t->raw_set(key(i), t->raw_get_int(i + 1));
  (void)t->raw_set(key(n), Value());
  follow_border(*t, n - 1);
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
  const std::int64_t border = t->array_len();
  RW_TRY(check_list_size(border));
  RW_TRY(state.charge_work(static_cast<std::uint64_t>(std::max<std::int64_t>(border, 0))));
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
        RW_TRY(state.charge_work(comparison_work(v[i], v[j])));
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
  RW_TRY(state.charge_work(n));
  for (std::size_t k = 0; k < n; ++k) (void)t->raw_set(key(static_cast<std::int64_t>(k + 1)), std::move(v[k]));
  return none();
}

}  // namespace rw_lua::stdlib
