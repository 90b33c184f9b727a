// The 5.0 table table: the classic list functions, "getn" and "setn" over
// the field n, and "concat".
#include <cmath>
#include <string>

#include "lua50/library_tables.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/core/num.hpp"
#include "rw/lua/lua50/library.hpp"
#include "rw/lua/lua55/library.hpp"

namespace rw_lua::stdlib50 {

using Results = LuaResult<std::vector<Value>>;
using Args = std::span<const Value>;

namespace {

Results setn50(State& state, Args args, Native&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "setn"));
  RW_TRY_ASSIGN(const double n, num(args, 1, "setn"));
  RW_TRY(stdlib55::tb_set(state, *t, Value::str("n"), Value::number(n)));
  return std::vector<Value>{};
}

// A list index of "concat": a number, or a numeric string; `fallback` for
// anything else.
std::int64_t concat_index(const Value& v, std::int64_t fallback) {
  const auto x = v.as_number();
  return x ? stdlib::whole(*x) : fallback;
}

Results concat50(State& state, Args args, Native&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "concat"));
  std::string sep;
  if (auto b = arg(args, 1).to_bytes()) sep = (*b)->view();
  const Value first = arg(args, 2);
  const std::int64_t i = first.is_nil() ? 1 : concat_index(first, 1);
  const Value last = arg(args, 3);
  const std::int64_t j = last.is_nil() ? t->array_len() : concat_index(last, 0);
  std::string out;
  for (std::int64_t k = i; k <= j; ++k) {
    const Value v = t->raw_get(Value::number(static_cast<double>(k)));
    if (v.is_number()) {
      RW_TRY(stdlib::append_piece(state, out, num::format_number_prec(v.number_value(), 14)));
    } else if (v.is_str()) {
      RW_TRY(stdlib::append_piece(state, out, v.str_ptr()->view()));
    } else {
      return LuaError::runtime(
          rw_core::cat("invalid value (at index ", k, ") in table for 'concat' (", v.type_name(), ")"));
    }
    if (k == j) break;
    RW_TRY(stdlib::append_piece(state, out, sep));
  }
  RW_TRY(state.charge_alloc(out.size()));
  return std::vector<Value>{Value::str(out)};
}

}  // namespace

void install_table50(State& state, Table& overlay) {
  Rc<Table> t = state.new_table();
  setf(*t, "getn", native(state, getn50));
  setf(*t, "setn", native(state, setn50));
  copy_global(state, *t, "insert", "tinsert");
  copy_global(state, *t, "remove", "tremove");
  copy_global(state, *t, "sort", "sort");
  copy_global(state, *t, "foreach", "foreach");
  copy_global(state, *t, "foreachi", "foreachi");
  setf(*t, "concat", native(state, concat50));
  setf(overlay, "table", Value(std::move(t)));
}

}  // namespace rw_lua::stdlib50
