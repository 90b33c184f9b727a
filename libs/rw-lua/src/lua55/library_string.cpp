// The 5.5 string table: the classic string functions, with format, reverse,
// match and gmatch of its own.
#include <algorithm>
#include <string>

#include "rw/core/result.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/lua55/library.hpp"

namespace rw_lua::stdlib55 {

using Results = LuaResult<std::vector<Value>>;
using Args = std::span<const Value>;

namespace {

std::string bytes_of(const Value& v) {
  auto b = v.to_bytes();
  return b ? std::string((*b)->view()) : std::string();
}

Results charged_string(State& state, std::string_view s) {
  RW_TRY(state.charge_alloc(s.size()));
  return std::vector<Value>{Value::str(s)};
}

Results format_impl(State& state, Args args, Native55& self) {
  std::vector<Value> converted;
  converted.reserve(args.size());
  for (const Value& v : args) {
    if (v.is_integer()) {
      converted.push_back(Value::number(static_cast<double>(v.integer_value())));
    } else if (v.is_bool() || interp55::meta(v, "__tostring")) {
      RW_TRY_ASSIGN(Value s, interp55::tostr_in(state, v, interp55::kMode55));
      converted.push_back(std::move(s));
    } else {
      converted.push_back(v);
    }
  }
  return interp55::call(state, self.held[0], std::move(converted));
}

Results reverse_impl(State& state, Args args, Native55&) {
  std::string s = bytes_of(arg(args, 0));
  std::reverse(s.begin(), s.end());
  return charged_string(state, s);
}

Results match_impl(State& state, Args args, Native55& self) {
  const std::optional<LStr> bytes = arg(args, 0).to_bytes();
  const std::string_view b = bytes ? (*bytes)->view() : std::string_view();
  std::vector<Value> call_args(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(args.size(), 3)));
  RW_TRY_ASSIGN(std::vector<Value> r, interp55::call(state, self.held[0], std::move(call_args)));
  std::vector<Value> out = match_result(b, r);
  for (const Value& v : out) {
    if (v.is_str()) RW_TRY(state.charge_alloc(v.str_ptr()->size()));
  }
  return out;
}

Results gmatch_impl(State&, Args args, Native55& self) {
  return std::vector<Value>{native(gmatch_iter, {arg(args, 0), arg(args, 1), self.held[0]})};
}

}  // namespace

std::vector<Value> match_result(std::string_view b, const std::vector<Value>& results) {
  if (results.empty() || results[0].is_nil()) return {Value()};
  if (results.size() > 2) return std::vector<Value>(results.begin() + 2, results.end());
  const auto start = results[0].as_integer();
  const std::int64_t from = start && *start > 1 ? *start - 1 : 0;
  std::int64_t to = 0;
  if (results.size() > 1) {
    if (auto end = results[1].as_integer()) to = *end;
  }
  to = std::clamp<std::int64_t>(to, 0, static_cast<std::int64_t>(b.size()));
  if (from >= to) return {Value::str("")};
  return {Value::str(b.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)))};
}

Results find_step(State& state, const Value& subject, const Value& pattern, const Value& find,
                  std::int64_t& position) {
  // The subject's bytes are shared, never copied: an iterator takes a step
  // per match over the same string.
  const std::optional<LStr> bytes = subject.to_bytes();
  const std::string_view b = bytes ? (*bytes)->view() : std::string_view();
  const auto len = static_cast<std::int64_t>(b.size());
  if (position > len + 1) return std::vector<Value>{Value()};
  RW_TRY_ASSIGN(std::vector<Value> r,
                interp55::call(state, find, {subject, pattern, Value::number(static_cast<double>(position))}));
  if (r.size() >= 2) {
    const auto s = r[0].as_integer();
    const auto e = r[1].as_integer();
    if (s && e) {
      // Past the match, and past an empty one; a "strfind" of the script's
      // own may answer anything.
      const std::int64_t last = std::max(*s, *e);
      position = last == INT64_MAX ? INT64_MAX : std::max<std::int64_t>(last + 1, 1);
      return match_result(b, r);
    }
  }
  position = len + 2;
  return std::vector<Value>{Value()};
}

Results gmatch_iter(State& state, Args, Native55& self) {
  return find_step(state, self.held[0], self.held[1], self.held[2], self.position);
}

Rc<Table> make_string_table(State& state) {
  Rc<Table> t = state.new_table();
  static constexpr std::pair<std::string_view, std::string_view> kClassic[] = {
      {"len", "strlen"},   {"sub", "strsub"},   {"lower", "strlower"}, {"upper", "strupper"}, {"rep", "strrep"},
      {"byte", "strbyte"}, {"char", "strchar"}, {"find", "strfind"},   {"gsub", "gsub"},
  };
  for (const auto& [key, global] : kClassic) {
    Value v = state.get_global(global);
    if (!v.is_nil()) set(*t, key, std::move(v));
  }
  const Value find = state.get_global("strfind");
  set(*t, "format", native(format_impl, {state.get_global("format")}));
  set(*t, "reverse", native(reverse_impl));
  set(*t, "match", native(match_impl, {find}));
  set(*t, "gmatch", native(gmatch_impl, {find}));
  return t;
}

}  // namespace rw_lua::stdlib55
