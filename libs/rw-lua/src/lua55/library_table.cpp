// The 5.5 table functions with the stable merge sort behind "sort".
#include <limits>
#include <string>

#include "core/int128.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/lua55/library.hpp"

namespace rw_lua::stdlib55 {

using detail::I128;
using detail::U128;

using Results = LuaResult<std::vector<Value>>;
using Args = std::span<const Value>;

namespace {

// Elements one call may shift, copy or collect; a "__len" or a range beyond
// this fails instead of running for hours.
constexpr std::int64_t kMaxSpan = std::int64_t{1} << 24;

LuaStatus check_span(std::int64_t count, std::string_view name) {
  if (count > kMaxSpan) return LuaError::runtime(rw_core::cat("too many elements for '", name, "'"));
  return {};
}

Value key(std::int64_t k) { return Value::integer(k); }

Results insert_impl(State& state, Args args, Native55&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "insert"));
  const Value keep = args[0];
  RW_TRY_ASSIGN(const std::int64_t e, len_of(state, keep));
  std::int64_t pos = 0;
  Value v;
  if (args.size() == 2) {
    if (e == INT64_MAX) return bad_arg(2, "insert", "position out of bounds");
    pos = e + 1;
    v = args[1];
  } else if (args.size() == 3) {
    auto p = args[1].as_integer();
    if (!p) return bad_arg(2, "insert", "number has no integer representation");
    pos = *p;
    v = args[2];
    if (pos < 1 || (e < INT64_MAX && pos > e + 1)) return bad_arg(2, "insert", "position out of bounds");
    RW_TRY(check_span(e - pos, "insert"));
  } else {
    return LuaError::runtime("wrong number of arguments to 'insert'");
  }
  if (e >= pos) RW_TRY(state.charge_work(static_cast<std::uint64_t>(e - pos) + 1));
  for (std::int64_t k = e; k >= pos; --k) RW_TRY(tb_set(state, *t, key(k + 1), t->raw_get_int(k)));
  RW_TRY(tb_set(state, *t, key(pos), std::move(v)));
  return std::vector<Value>{};
}

Results remove_impl(State& state, Args args, Native55&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "remove"));
  const Value keep = args[0];
  RW_TRY_ASSIGN(const std::int64_t n, len_of(state, keep));
  RW_TRY_ASSIGN(const std::int64_t pos, opt_int(args, 1, "remove", n));
  if (args.size() > 1) {
    const bool at_end = n < INT64_MAX && pos == n + 1;
    const bool outside = pos < 1 || (n < INT64_MAX && pos > n + 1);
    if (!at_end && outside && !(n == 0 && pos == 0)) return bad_arg(2, "remove", "position out of bounds");
  }
  Value result = t->raw_get_int(pos);
  if (pos >= 1) RW_TRY(check_span(n - pos, "remove"));
  if (pos >= 1 && n > pos) RW_TRY(state.charge_work(static_cast<std::uint64_t>(n - pos)));
  for (std::int64_t k = pos; k < n; ++k) RW_TRY(tb_set(state, *t, key(k), t->raw_get_int(k + 1)));
  if (pos >= 1 && pos <= n) RW_TRY(tb_set(state, *t, key(n), Value()));
  return std::vector<Value>{std::move(result)};
}

Results concat_impl(State& state, Args args, Native55&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "concat"));
  const Value keep = args[0];
  std::string sep;
  if (auto b = arg(args, 1).to_bytes()) sep = (*b)->view();
  RW_TRY_ASSIGN(const std::int64_t i, opt_int(args, 2, "concat", 1));
  std::int64_t j = 0;
  if (args.size() > 3 && !args[3].is_nil()) {
    auto k = args[3].as_integer();
    if (!k) return bad_arg(4, "concat", "number has no integer representation");
    j = *k;
  } else {
    RW_TRY_ASSIGN(j, len_of(state, keep));
  }
  std::string out;
  if (i <= j) {
    RW_TRY(check_span(j - i, "concat"));
    for (std::int64_t k = i;; ++k) {
      const Value v = t->raw_get_int(k);
      if (!(v.is_str() || v.is_number() || v.is_integer())) {
        return LuaError::runtime(
            rw_core::cat("invalid value (at index ", k, ") in table for 'concat' (", v.type_name(), ")"));
      }
      RW_TRY(stdlib::append_piece(state, out, (*v.to_bytes())->view()));
      if (k == j) break;
      RW_TRY(stdlib::append_piece(state, out, sep));
    }
  }
  RW_TRY(state.charge_alloc(out.size()));
  return std::vector<Value>{Value::str(out)};
}

Results pack_impl(State& state, Args args, Native55&) {
  const auto n = static_cast<std::uint64_t>(args.size());
  const std::uint64_t bytes = n + 1 > std::numeric_limits<std::uint64_t>::max() / interp55::kSlotBytes
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : (n + 1) * interp55::kSlotBytes;
  RW_TRY(state.charge_alloc(bytes));
  Rc<Table> t = state.new_table();
  for (std::size_t k = 0; k < args.size(); ++k) set(*t, key(static_cast<std::int64_t>(k + 1)), args[k]);
  set(*t, "n", Value::integer(static_cast<std::int64_t>(n)));
  return std::vector<Value>{Value(std::move(t))};
}

Results move_impl(State& state, Args args, Native55&) {
  RW_TRY_ASSIGN(Table * a1, check_table(args, 0, "move"));
  std::int64_t fet[3] = {};
  for (std::size_t i = 1; i <= 3; ++i) {
    if (i >= args.size()) return bad_arg(i + 1, "move", "number expected, got no value");
    auto k = args[i].as_integer();
    if (!k) return bad_arg(i + 1, "move", "number has no integer representation");
    fet[i - 1] = *k;
  }
  const std::int64_t f = fet[0];
  const std::int64_t e = fet[1];
  const std::int64_t t = fet[2];
  Value a2 = args[0];
  if (args.size() > 4 && !args[4].is_nil()) {
    if (!args[4].is_table()) return bad_arg(5, "move", rw_core::cat("table expected, got ", args[4].type_name()));
    a2 = args[4];
  }
  if (e >= f) {
    const I128 count = static_cast<I128>(e) - f;
    if (count > kMaxSpan) return LuaError::runtime("too many elements for 'move'");
    const auto n = static_cast<std::int64_t>(count);
    RW_TRY(state.charge_work(static_cast<std::uint64_t>(n) + 1));
    // Destination keys wrap around like integer arithmetic.
    const auto dest = [&](std::int64_t d) {
      return key(static_cast<std::int64_t>(static_cast<std::uint64_t>(t) + static_cast<std::uint64_t>(d)));
    };
    const auto src = [&](std::int64_t d) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(f) + static_cast<std::uint64_t>(d)); };
    Table* to = a2.table_ptr();
    const bool backward = to == a1 && f < t && t <= e;
    if (backward) {
      for (std::int64_t d = n; d >= 0; --d) RW_TRY(tb_set(state, *to, dest(d), a1->raw_get_int(src(d))));
    } else {
      for (std::int64_t d = 0; d <= n; ++d) RW_TRY(tb_set(state, *to, dest(d), a1->raw_get_int(src(d))));
    }
  }
  return std::vector<Value>{a2};
}

Results sort_impl(State& state, Args args, Native55&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "sort"));
  const Value keep = args[0];
  RW_TRY_ASSIGN(const std::int64_t n, len_of(state, keep));
  RW_TRY(check_span(n, "sort"));
  if (n > 0) RW_TRY(state.charge_work(2 * static_cast<std::uint64_t>(n)));
  std::vector<Value> list;
  if (n >= 1) list.reserve(static_cast<std::size_t>(n));
  for (std::int64_t k = 1; k <= n; ++k) list.push_back(t->raw_get_int(k));
  RW_TRY_ASSIGN(list, merge_sort(state, std::move(list), arg(args, 1)));
  for (std::size_t k = 0; k < list.size(); ++k) {
    RW_TRY(tb_set(state, *t, key(static_cast<std::int64_t>(k + 1)), std::move(list[k])));
  }
  return std::vector<Value>{};
}

}  // namespace

LuaResult<std::vector<Value>> merge_sort(State& state, std::vector<Value> list, const Value& comp) {
  if (list.size() <= 1) return list;
  const std::size_t half = list.size() / 2;
  std::vector<Value> left(std::make_move_iterator(list.begin()),
                          std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(half)));
  std::vector<Value> right(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(half)),
                           std::make_move_iterator(list.end()));
  RW_TRY_ASSIGN(left, merge_sort(state, std::move(left), comp));
  RW_TRY_ASSIGN(right, merge_sort(state, std::move(right), comp));
  std::vector<Value> out;
  out.reserve(left.size() + right.size());
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < left.size() && j < right.size()) {
    RW_TRY(state.charge_work(stdlib::comparison_work(right[j], left[i])));
    bool r_first = false;
    if (!comp.is_nil()) {
      RW_TRY_ASSIGN(std::vector<Value> r, interp55::call(state, comp, {right[j], left[i]}));
      r_first = !r.empty() && interp55::truthy(r[0]);
    } else {
      RW_TRY_ASSIGN(r_first, interp55::less(state, right[j], left[i], false));
    }
    out.push_back(std::move(r_first ? right[j++] : left[i++]));
  }
  for (; i < left.size(); ++i) out.push_back(std::move(left[i]));
  for (; j < right.size(); ++j) out.push_back(std::move(right[j]));
  return out;
}

Rc<Table> make_table_table(State& state, const Value& unpack) {
  Rc<Table> t = state.new_table();
  set(*t, "insert", native(insert_impl));
  set(*t, "remove", native(remove_impl));
  set(*t, "concat", native(concat_impl));
  set(*t, "unpack", unpack);
  set(*t, "pack", native(pack_impl));
  set(*t, "move", native(move_impl));
  set(*t, "sort", native(sort_impl));
  return t;
}

}  // namespace rw_lua::stdlib55
