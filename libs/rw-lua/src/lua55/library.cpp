// The 5.5 library: registration, shared helpers and the base functions.
#include <cmath>
#include <string>

#include "core/int128.hpp"
#include "core/text_util.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/lua/core/num.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/lua55/library.hpp"

namespace rw_lua::stdlib55 {

using detail::I128;
using detail::U128;

using Results = LuaResult<std::vector<Value>>;
using Args = std::span<const Value>;

LuaResult<std::vector<Value>> Native55::call(State& state, std::span<const Value> args) {
  return interp::guard_memory(state, [&] { return fn_(state, args, *this); });
}

void Native55::each_ref(value::RefSink& sink) const {
  for (const Value& v : held) value::report_ref(sink, v);
}

void Native55::clear_refs() { std::vector<Value>().swap(held); }

Value native(Native55::Fn fn, std::vector<Value> held) {
  return Value(value::make_rc<Native55>(fn, std::move(held)));
}

// ---- helpers ----

void set(Table& t, const Value& key, Value v) { (void)t.raw_set_counted(key, std::move(v)); }
void set(Table& t, std::string_view key, Value v) { set(t, Value::str(key), std::move(v)); }

LuaStatus tb_set(State& state, Table& t, const Value& key, Value v) {
  RW_TRY_ASSIGN(const bool made, t.raw_set_counted(key, std::move(v)));
  if (made) RW_TRY(state.charge_alloc(interp55::kSlotBytes));
  return {};
}

std::string_view arg_type(Args args, std::size_t i) { return i < args.size() ? args[i].type_name() : "no value"; }

LuaError bad_arg(std::size_t index, std::string_view name, std::string_view what) {
  return LuaError::runtime(rw_core::cat("bad argument #", index, " to '", name, "' (", what, ")"));
}

LuaResult<Table*> check_table(Args args, std::size_t i, std::string_view name) {
  if (i < args.size() && args[i].is_table()) return args[i].table_ptr();
  return bad_arg(i + 1, name, rw_core::cat("table expected, got ", arg_type(args, i)));
}

LuaResult<double> num(Args args, std::size_t i, std::string_view name) {
  if (i < args.size()) {
    if (auto x = args[i].as_number()) return *x;
  }
  return bad_arg(i + 1, name, rw_core::cat("number expected, got ", arg_type(args, i)));
}

LuaResult<std::int64_t> opt_int(Args args, std::size_t i, std::string_view name, std::int64_t def) {
  if (i >= args.size() || args[i].is_nil()) return def;
  if (auto k = args[i].as_integer()) return *k;
  return bad_arg(i + 1, name, "number has no integer representation");
}

LuaResult<std::int64_t> len_of(State& state, const Value& v) {
  RW_TRY_ASSIGN(Value n, interp55::unary(state, interp55::UnOp::Len, v));
  if (n.is_integer()) return n.integer_value();
  if (auto k = n.as_integer()) return *k;
  return LuaError::runtime("object length is not an integer");
}

std::optional<std::int64_t> fit_integer(double x) {
  if (!std::isfinite(x) || std::fabs(x) > 9223372036854775808.0) return std::nullopt;
  if (x >= 9223372036854775808.0) return INT64_MAX;
  return static_cast<std::int64_t>(std::trunc(x));
}

double time_field(const Table& t, std::string_view key, double def) {
  return t.raw_get_str(key).as_number().value_or(def);
}

Results nil_result(State&, Args, Native55&) { return std::vector<Value>{Value()}; }

// ---- registration ----

Rc<Table> registry_table(const Table& registry, std::string_view name) {
  Value v = registry.raw_get_str(name);
  if (v.is_table()) return v.table();
  return {};
}

Rc<Table> overlay(State& state) {
  if (Rc<Table> t = registry_table(*state.registry, "lua55.G")) return t;
  Rc<Table> t = state.new_table();
  set(*state.registry, "lua55.G", Value(t));
  install(state, *t);
  return t;
}

Rc<Table> string_lib(State& state) {
  if (Rc<Table> t = registry_table(*state.registry, "lua55.string")) return t;
  (void)overlay(state);
  if (Rc<Table> t = registry_table(*state.registry, "lua55.string")) return t;
  return state.new_table();
}

LuaResult<std::vector<Value>> set_metatable(std::span<const Value> args) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "setmetatable"));
  const Value mt = arg(args, 1);
  if (!mt.is_nil() && !mt.is_table()) return bad_arg(2, "setmetatable", "nil or table expected");
  if (const Rc<Table>& old = t->metatable(); old && !old->raw_get_str("__metatable").is_nil()) {
    return LuaError::runtime("cannot change a protected metatable");
  }
  t->set_metatable(mt.is_table() ? mt.table() : Rc<Table>());
  return std::vector<Value>{args[0]};
}

Value metatable_of(State& state, const Value& v, const std::function<Rc<Table>()>& string_table) {
  Rc<Table> m;
  if (v.is_str()) {
    m = state.new_table();
    set(*m, "__index", Value(string_table()));
  } else if (v.is_table()) {
    m = v.table_ptr()->metatable();
  }
  if (!m) return Value();
  Value protect = m->raw_get_str("__metatable");
  if (!protect.is_nil()) return protect;
  return Value(std::move(m));
}

namespace {

Results r1(Value v) {
  std::vector<Value> out;
  out.push_back(std::move(v));
  return out;
}

Results next_impl(State&, Args args, Native55&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "next"));
  const Value key = arg(args, 1);
  const Table::Next n = t->raw_next(key.is_nil() ? nullptr : &key);
  switch (n.outcome) {
    case Table::NextOutcome::End: return r1(Value());
    case Table::NextOutcome::KeyNotFound: return LuaError::runtime("invalid key to 'next'");
    case Table::NextOutcome::Pair: return std::vector<Value>{n.key, n.value};
  }
  return r1(Value());
}

Results pairs_impl(State& state, Args args, Native55&) {
  const Value v = arg(args, 0);
  if (auto m = interp55::meta(v, "__pairs")) {
    RW_TRY_ASSIGN(std::vector<Value> r, interp55::call(state, *m, {v}));
    r.resize(3);
    return r;
  }
  if (v.is_table()) return std::vector<Value>{next_fn(), v, Value()};
  return bad_arg(1, "pairs", rw_core::cat("table expected, got ", arg_type(args, 0)));
}

Results ipairs_impl(State&, Args args, Native55&) {
  return std::vector<Value>{native(ipairs_iter), arg(args, 0), Value::integer(0)};
}

Results select_impl(State&, Args args, Native55&) {
  if (!args.empty() && args[0].is_str() && args[0].str_ptr()->view() == "#") {
    return r1(Value::integer(static_cast<std::int64_t>(args.size() - 1)));
  }
  if (args.empty()) return bad_arg(1, "select", "number expected, got no value");
  const auto n = args[0].as_integer();
  if (!n) return bad_arg(1, "select", "number has no integer representation");
  const auto extra = static_cast<std::int64_t>(args.size() - 1);
  const std::int64_t c = *n >= 0 ? *n - 1 : (*n < -extra ? -1 : *n + extra);
  if (c < 0) return bad_arg(1, "select", "index out of range");
  std::vector<Value> out;
  if (c < extra) out.assign(args.begin() + 1 + c, args.end());
  return out;
}

Results pcall_impl(State& state, Args args, Native55&) {
  std::vector<Value> rest;
  if (args.size() > 1) rest.assign(args.begin() + 1, args.end());
  auto r = interp55::call(state, arg(args, 0), std::move(rest));
  if (r.ok()) {
    std::vector<Value> out(r->size() + 1);
    out[0] = Value::boolean(true);
    std::move(r->begin(), r->end(), out.begin() + 1);
    return out;
  }
  if (r.error().kind() == LuaErrorKind::Memory) return std::move(r).error();
  std::vector<Value> out;
  out.push_back(Value::boolean(false));
  out.push_back(Value::str(r.error().message()));
  return out;
}

Results xpcall_impl(State& state, Args args, Native55&) {
  std::vector<Value> rest;
  if (args.size() > 2) rest.assign(args.begin() + 2, args.end());
  auto r = interp55::call(state, arg(args, 0), std::move(rest));
  std::vector<Value> out;
  if (r.ok()) {
    out.push_back(Value::boolean(true));
    for (Value& v : *r) out.push_back(std::move(v));
    return out;
  }
  if (r.error().kind() == LuaErrorKind::Memory) return std::move(r).error();
  RW_TRY_ASSIGN(std::vector<Value> h, interp55::call(state, arg(args, 1), {Value::str(r.error().message())}));
  out.push_back(Value::boolean(false));
  for (Value& v : h) out.push_back(std::move(v));
  return out;
}

Results setmetatable_impl(State&, Args args, Native55&) { return set_metatable(args); }

Results getmetatable_impl(State& state, Args args, Native55&) {
  return r1(metatable_of(state, arg(args, 0), [&] { return string_lib(state); }));
}

Results rawequal_impl(State&, Args args, Native55&) {
  return r1(Value::boolean(value::values_equal(arg(args, 0), arg(args, 1))));
}

Results rawlen_impl(State&, Args args, Native55&) {
  const Value v = arg(args, 0);
  if (v.is_str()) return r1(Value::integer(static_cast<std::int64_t>(v.str_ptr()->size())));
  if (v.is_table()) return r1(Value::integer(v.table_ptr()->array_len()));
  return LuaError::runtime("table or string expected");
}

Results type_impl(State&, Args args, Native55&) {
  if (args.empty()) return bad_arg(1, "type", "value expected");
  return r1(Value::str(args[0].type_name()));
}

Results tostring_impl(State& state, Args args, Native55&) {
  RW_TRY_ASSIGN(Value s, interp55::tostr_in(state, arg(args, 0), interp55::kMode55));
  if (!arg(args, 0).is_str()) RW_TRY(state.charge_alloc(s.str_ptr()->size()));
  return r1(std::move(s));
}

bool is_unicode_space(char32_t c) {
  return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Lossy UTF-8 text trimmed of Unicode white space, ASCII letters lowered.
std::string clean_text(std::string_view bytes) {
  const std::string text = detail::utf8_lossy(bytes);
  // Decode the code point at i (text is valid UTF-8 here).
  const auto decode = [&](std::size_t i, std::size_t& len) -> char32_t {
    const auto c = static_cast<unsigned char>(text[i]);
    len = rw_core::utf8_sequence_length(text, i);
    if (len <= 1) return c;
    char32_t cp = c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return cp;
  };
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e) {
    std::size_t len = 1;
    if (!is_unicode_space(decode(b, len))) break;
    b += len;
  }
  // Trailing: scan forward, remembering where the last non-space ended.
  std::size_t end = b;
  for (std::size_t i = b; i < e;) {
    std::size_t len = 1;
    const char32_t cp = decode(i, len);
    if (len == 0) len = 1;
    i += len;
    if (!is_unicode_space(cp)) end = i;
  }
  return rw_core::ascii_lower(std::string_view(text).substr(b, end - b));
}

std::optional<std::int64_t> parse_in_base(std::string_view s, std::int64_t base) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  U128 acc = 0;
  for (const char c : s) {
    int d = 0;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else return std::nullopt;
    if (d >= base) return std::nullopt;
    acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (acc > (static_cast<U128>(1) << 64)) return std::nullopt;
  }
  if (neg) {
    if (acc > (static_cast<U128>(1) << 63)) return std::nullopt;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(acc));
  }
  if (acc > static_cast<U128>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(acc);
}

Value text_to_number(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && num::is_number_blank(static_cast<unsigned char>(bytes[i]))) ++i;
  auto parsed = num::parse_double_prefix(bytes.substr(i));
  if (!parsed) return Value();
  for (std::size_t k = i + parsed->second; k < bytes.size(); ++k) {
    if (!num::is_number_blank(static_cast<unsigned char>(bytes[k]))) return Value();
  }
  const double x = parsed->first;
  const std::string t = clean_text(bytes);
  const bool integral_text =
      t.find_first_of(".nie") == std::string::npos || (t.size() > 1 && t.starts_with("0x"));
  if (integral_text && std::isfinite(x) && std::trunc(x) == x) {
    if (auto k = fit_integer(x)) return Value::integer(*k);
  }
  return Value::number(x);
}

Results tonumber_impl(State&, Args args, Native55&) {
  if (args.empty()) return r1(Value());
  const Value& v = args[0];
  if (args.size() == 1) {
    if (v.is_integer() || v.is_number()) return r1(v);
    if (v.is_str()) return r1(text_to_number(v.str_ptr()->view()));
    return r1(Value());
  }
  const std::int64_t base = args[1].as_integer().value_or(10);
  if (base < 2 || base > 36 || !v.is_str()) return r1(Value());
  std::string t = clean_text(v.str_ptr()->view());
  std::string_view s = t;
  if (s.empty()) return r1(Value());
  bool neg = false;
  if (s[0] == '-') {
    neg = true;
    s.remove_prefix(1);
    if (s.empty()) return r1(Value());
  }
  auto k = parse_in_base(s, base);
  if (!k) return r1(Value());
  return r1(Value::integer(neg ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(*k)) : *k));
}

Results print_impl(State& state, Args args, Native55&) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    RW_TRY_ASSIGN(Value s, interp55::tostr_in(state, args[i], interp55::kMode55));
    if (i > 0) line += '\t';
    RW_TRY(stdlib::print_piece(state, line, s.str_ptr()->view()));
  }
  line += '\n';
  RW_TRY(stdlib::print_text(state, line));
  return std::vector<Value>{};
}

}  // namespace

Value next_fn() { return native(next_impl); }

Results unpack_impl(State& state, Args args, Native55&) {
  const Value list = arg(args, 0);
  RW_TRY_ASSIGN(const std::int64_t i, opt_int(args, 1, "unpack", 1));
  std::int64_t j = 0;
  if (args.size() > 2 && !args[2].is_nil()) {
    auto k = args[2].as_integer();
    if (!k) return bad_arg(3, "unpack", "number has no integer representation");
    j = *k;
  } else {
    RW_TRY_ASSIGN(j, len_of(state, list));
  }
  if (j < i) return std::vector<Value>{};
  if (static_cast<I128>(j) - i >= 1000000) return LuaError::runtime("too many results to unpack");
  RW_TRY(state.charge_work(static_cast<std::uint64_t>(j - i) + 1));
  std::vector<Value> out;
  out.reserve(static_cast<std::size_t>(j - i + 1));
  for (std::int64_t k = i;; ++k) {
    RW_TRY_ASSIGN(Value v, interp55::index(state, list, Value::integer(k)));
    out.push_back(std::move(v));
    if (k == j) break;
  }
  return out;
}

Results ipairs_iter(State& state, Args args, Native55&) {
  if (args.size() < 2) return bad_arg(2, "ipairs", "number expected, got no value");
  const auto i = args[1].as_integer();
  if (!i) return bad_arg(2, "ipairs", "number has no integer representation");
  const std::int64_t k = static_cast<std::int64_t>(static_cast<std::uint64_t>(*i) + 1);
  RW_TRY_ASSIGN(Value v, interp55::index(state, args[0], Value::integer(k)));
  if (v.is_nil()) return r1(Value());
  return std::vector<Value>{Value::integer(k), std::move(v)};
}

void install(State& state, Table& t) {
  set(t, "next", next_fn());
  set(t, "pairs", native(pairs_impl));
  set(t, "ipairs", native(ipairs_impl));
  set(t, "select", native(select_impl));
  set(t, "pcall", native(pcall_impl));
  set(t, "xpcall", native(xpcall_impl));
  set(t, "setmetatable", native(setmetatable_impl));
  set(t, "getmetatable", native(getmetatable_impl));
  set(t, "rawequal", native(rawequal_impl));
  set(t, "rawlen", native(rawlen_impl));
  set(t, "type", native(type_impl));
  set(t, "tostring", native(tostring_impl));
  set(t, "tonumber", native(tonumber_impl));
  set(t, "print", native(print_impl));
  const Value unpack = native(unpack_impl);
  set(t, "unpack", unpack);
  Rc<Table> str = make_string_table(state);
  set(*state.registry, "lua55.string", Value(str));
  set(t, "string", Value(str));
  set(t, "table", Value(make_table_table(state, unpack)));
  set(t, "math", Value(make_math_table(state)));
}

}  // namespace rw_lua::stdlib55
