// The 5.0 os table: a clock that never runs, "date" over the classic
// "date", "time" over the civil calendar without time zones, and refusals
// for everything that would touch the machine.
#include "core/int128.hpp"
#include "lua50/library_tables.hpp"
#include "rw/core/result.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/lua50/library.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/lua55/library.hpp"

namespace rw_lua::stdlib50 {

using detail::I128;
using Results = LuaResult<std::vector<Value>>;
using Args = std::span<const Value>;

namespace {

Results clock50(State&, Args, Native&) { return std::vector<Value>{Value::number(0)}; }

// Calls the "date" held since the overlay was built; no format means "%c"
// (and drops a time given with it).
Results date50(State& state, Args args, Native& self) {
  std::vector<Value> passed(args.begin(), args.end());
  if (args.empty() || args[0].is_nil()) passed = {Value::str("%c")};
  return interp55::call(state, self.held[0], std::move(passed));
}

Results difftime50(State&, Args args, Native&) {
  RW_TRY_ASSIGN(const double t2, num(args, 0, "difftime"));
  RW_TRY_ASSIGN(const double t1, num(args, 1, "difftime"));
  return std::vector<Value>{Value::number(t2 - t1)};
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar. The
// arithmetic is wide enough for any 64-bit year.
I128 days_from_civil(I128 year, I128 month, I128 day) {
  const I128 y = month < 3 ? year - 1 : year;
  const I128 era = (y >= 0 ? y : y - 399) / 400;
  const I128 yoe = y - era * 400;
  const I128 mp = (month + 9) % 12;
  const I128 doy = (153 * mp + 2) / 5 + day - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

Results time50(State& state, Args args, Native&) {
  if (args.empty() || args[0].is_nil()) return std::vector<Value>{Value::number(state.fixed_clock.value_or(0))};
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "time"));
  const auto field = [t](std::string_view key, double def) { return stdlib55::time_field(*t, key, def); };
  const I128 days = days_from_civil(stdlib::whole(field("year", 1970)), stdlib::whole(field("month", 1)),
                                    stdlib::whole(field("day", 1)));
  const double hours = field("hour", 12) * 3600 + static_cast<double>(days) * 86400;
  return std::vector<Value>{Value::number(hours + field("min", 0) * 60 + field("sec", 0))};
}

}  // namespace

void install_os50(State& state, Table& overlay) {
  Rc<Table> t = state.new_table();
  setf(*t, "clock", native(state, clock50));
  setf(*t, "date", native(state, date50, {state.get_global("date")}));
  setf(*t, "difftime", native(state, difftime50));
  setf(*t, "getenv", state.get_global("getenv"));
  setf(*t, "time", native(state, time50));
  for (const char* name : {"execute", "exit", "remove", "rename", "setlocale", "tmpname"}) {
    setf(*t, name, unavailable(name));
  }
  setf(overlay, "os", Value(std::move(t)));
}

}  // namespace rw_lua::stdlib50
