// The 5.0 library: registration, shared helpers and the base functions.
#include "rw/lua/lua50/library.hpp"

#include <string>

#include "core/text_util.hpp"
#include "lua50/library_results.hpp"
#include "lua50/library_tables.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/lua55/library.hpp"
#include "rw/lua/run.hpp"

namespace rw_lua::stdlib50 {

using Results = LuaResult<std::vector<Value>>;
using Args = std::span<const Value>;
using detail::none;
using detail::one;
using detail::two;
using stdlib55::bad_arg;

LuaResult<std::vector<Value>> Native::call(State& state, std::span<const Value> args) {
  return interp::guard_memory(state, [&] { return fn_(state, args, *this); });
}

void Native::each_ref(value::RefSink& sink) const {
  for (const Value& v : held) value::report_ref(sink, v);
}

void Native::clear_refs() { std::vector<Value>().swap(held); }

Value native(State& state, Native::Fn fn, std::vector<Value> held) {
  const bool holds = !held.empty();
  auto f = value::make_rc<Native>(std::move(fn), std::move(held));
  if (holds) state.track(f.get());
  return Value(std::move(f));
}

// ---- helpers ----

std::string text(const Value& v) {
  if (!(v.is_str() || v.is_number() || v.is_integer())) return {};
  auto bytes = v.to_bytes();
  return bytes ? rw_lua::detail::utf8_lossy((*bytes)->view()) : std::string();
}

// ---- loading ----

namespace {

std::string file_chunk_name(std::string_view name) { return rw_core::cat("file `", name, "'"); }

// The code argument of loadstring and dostring.
LuaResult<std::string> code_arg(Args args, std::string_view name) {
  if (!args.empty()) {
    if (auto bytes = args[0].to_bytes()) return std::string((*bytes)->view());
  }
  return bad_arg(1, name, "string expected");
}

Results dofile50(State& state, Args args, Native&) {
  const std::string name = text(arg(args, 0));
  if (name.empty()) return LuaError::runtime("dofile: filename expected");
  auto read = read_file(*state.registry, name);
  if (!read.ok()) return LuaError::runtime("dofile: " + read.error().message());
  if (!*read) return LuaError::runtime("dofile: cannot open " + name);
  RW_TRY_ASSIGN(Value f, load50(state, file_chunk_name(name), std::span<const std::uint8_t>(**read)));
  return interp55::call(state, f, {});
}

Results loadfile50(State& state, Args args, Native&) {
  const std::string name = text(arg(args, 0));
  auto read = read_file(*state.registry, name);
  if (!read.ok()) return two(Value(), Value::str(read.error().message()));
  if (!*read) return two(Value(), Value::str("cannot open " + name));
  auto f = load50(state, file_chunk_name(name), std::span<const std::uint8_t>(**read));
  if (!f.ok()) return two(Value(), Value::str(f.error().message()));
  return one(std::move(*f));
}

Results loadstring50(State& state, Args args, Native&) {
  RW_TRY_ASSIGN(const std::string code, code_arg(args, "loadstring"));
  const std::string name = args.size() >= 2 && !args[1].is_nil() ? text(args[1]) : std::string("string");
  auto f = load50(state, name, code);
  if (!f.ok()) return two(Value(), Value::str(f.error().message()));
  return one(std::move(*f));
}

Results dostring50(State& state, Args args, Native&) {
  RW_TRY_ASSIGN(const std::string code, code_arg(args, "dostring"));
  auto f = load50(state, "string", code);
  if (!f.ok()) return two(Value(), Value::str("syntax error"));
  auto r = interp55::call(state, *f, {});
  if (r.ok() || r.error().kind() == LuaErrorKind::Memory) return r;
  return two(Value(), Value::str("run-time error"));
}

}  // namespace

// ---- base functions ----

namespace {

Results assert50(State&, Args args, Native&) {
  if (!args.empty() && interp55::truthy(args[0])) return std::vector<Value>(args.begin(), args.end());
  if (args.size() >= 2 && !args[1].is_nil()) return LuaError::runtime(text(args[1]));
  return LuaError::runtime("assertion failed!");
}

Results error50(State&, Args args, Native&) {
  if (args.empty() || args[0].is_nil()) return LuaError::runtime("nil");
  return LuaError::runtime(value::short_describe(args[0]));
}

Results getfenv50(State& state, Args, Native&) { return one(Value(state.globals)); }

Results setfenv50(State& state, Args args, Native&) {
  if (args.size() >= 2 && args[1].is_table() && args[1].table_ptr() == state.globals.get()) return one(args[0]);
  return LuaError::runtime("setfenv: only the global environment exists in this host");
}

Results pairs50(State& state, Args args, Native&) {
  RW_TRY(check_table(args, 0, "pairs"));
  std::vector<Value> out;
  out.push_back(native(state, next50));
  out.push_back(args[0]);
  out.emplace_back();
  return out;
}

Results ipairs50(State& state, Args args, Native&) {
  RW_TRY(check_table(args, 0, "ipairs"));
  std::vector<Value> out;
  out.push_back(native(state, ipairs_next));
  out.push_back(args[0]);
  out.push_back(Value::number(0));
  return out;
}

Results pcall50(State& state, Args args, Native&) {
  const Value f = arg(args, 0);
  std::vector<Value> rest;
  if (args.size() > 1) rest.assign(args.begin() + 1, args.end());
  auto r = interp55::call(state, f, std::move(rest));
  if (!r.ok()) {
    if (r.error().kind() == LuaErrorKind::Memory) return std::move(r).error();
    return two(Value::boolean(false), Value::str(r.error().message()));
  }
  std::vector<Value> out;
  out.reserve(r->size() + 1);
  out.push_back(Value::boolean(true));
  for (Value& v : *r) out.push_back(std::move(v));
  return out;
}

Results rawequal50(State&, Args args, Native&) {
  return one(Value::boolean(value::values_equal(arg(args, 0), arg(args, 1))));
}

Results rawget50(State&, Args args, Native&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "rawget"));
  return one(t->raw_get(arg(args, 1)));
}

Results rawset50(State& state, Args args, Native&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "rawset"));
  RW_TRY_ASSIGN(const bool made, t->raw_set_counted(arg(args, 1), arg(args, 2)));
  if (made) RW_TRY(state.charge_alloc(interp55::kSlotBytes));
  return one(args[0]);
}

Results tostring50(State& state, Args args, Native&) {
  RW_TRY_ASSIGN(Value s, interp55::tostr_in(state, arg(args, 0), interp55::kMode50));
  return one(std::move(s));
}

Results type50(State&, Args args, Native&) {
  if (args.empty()) return bad_arg(1, "type", "value expected");
  return one(Value::str(args[0].type_name()));
}

Results collectgarbage50(State&, Args, Native&) { return none(); }

Results gcinfo50(State&, Args, Native&) { return two(Value::number(0), Value::number(0)); }

// tonumber's conversion in a base of 2..36 other than 10.
Value in_base(const Value& v, double base) {
  if (!v.is_str()) return Value();
  const std::string_view s = v.str_ptr()->view();
  if (s.empty()) return Value();
  double acc = 0;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'z') {
      d = c - 'a' + 10;
    } else {
      return Value();
    }
    if (d >= base) return Value();
    acc = acc * base + d;
  }
  return Value::number(acc);
}

}  // namespace

Results getmetatable50(State& state, Args args, Native&) {
  return one(stdlib55::metatable_of(state, arg(args, 0), [&] {
    Rc<Table> lib = registry_table(*state.registry, "lua50.string");
    if (!lib) {
      (void)overlay50(state);
      lib = registry_table(*state.registry, "lua50.string");
    }
    return lib ? lib : state.new_table();
  }));
}

Results setmetatable50(State&, Args args, Native&) { return stdlib55::set_metatable(args); }

Results next50(State&, Args args, Native&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "next"));
  const Value key = arg(args, 1);
  Table::Next n = t->raw_next(key.is_nil() ? nullptr : &key);
  switch (n.outcome) {
    case Table::NextOutcome::End: break;
    case Table::NextOutcome::KeyNotFound: return LuaError::runtime("invalid key to 'next'");
    case Table::NextOutcome::Pair: return two(std::move(n.key), std::move(n.value));
  }
  return one(Value());
}

Results ipairs_next(State& state, Args args, Native&) {
  const double i = arg(args, 1).as_number().value_or(0);
  const Value key = Value::number(i + 1);
  RW_TRY_ASSIGN(Value v, interp55::index(state, arg(args, 0), key));
  if (v.is_nil()) return one(Value());
  return two(key, std::move(v));
}

Results print50(State& state, Args args, Native&) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    RW_TRY_ASSIGN(Value s, interp55::tostr_in(state, args[i], interp55::kMode50));
    if (i > 0) line += '\t';
    RW_TRY(stdlib::print_piece(state, line, s.str_ptr()->view()));
  }
  line += '\n';
  RW_TRY(stdlib::print_text(state, line));
  return none();
}

Results tonumber50(State&, Args args, Native&) {
  if (args.size() >= 2) {
    if (auto base = args[1].as_number(); base && *base != 10 && *base >= 2 && *base <= 36) {
      return one(in_base(args[0], *base));
    }
  }
  if (auto x = arg(args, 0).as_number()) return one(Value::number(*x));
  return one(Value());
}

Results unpack50(State& state, Args args, Native&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "unpack"));
  const std::int64_t n = t->array_len();
  if (n >= 1'000'000) return LuaError::runtime("too many results to unpack");
  if (n > 0) RW_TRY(state.charge_work(static_cast<std::uint64_t>(n)));
  std::vector<Value> out;
  out.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
  for (std::int64_t i = 1; i <= n; ++i) {
    RW_TRY_ASSIGN(Value v, interp55::index(state, args[0], Value::number(static_cast<double>(i))));
    out.push_back(std::move(v));
  }
  return out;
}

Results getn50(State&, Args args, Native&) {
  RW_TRY_ASSIGN(Table * t, check_table(args, 0, "getn"));
  return one(Value::number(static_cast<double>(t->array_len())));
}

// ---- registration ----

Rc<Table> overlay50(State& state) {
  if (Rc<Table> t = registry_table(*state.registry, "lua50.G")) return t;
  Rc<Table> t = state.new_table();
  setf(*state.registry, "lua50.G", Value(t));
  install(state, *t);
  return t;
}

void install(State& state, Table& overlay) {
  const auto def = [&](std::string_view name, Native::Fn fn) { setf(overlay, name, native(state, std::move(fn))); };
  def("assert", assert50);
  def("collectgarbage", collectgarbage50);
  def("gcinfo", gcinfo50);
  def("dofile", dofile50);
  def("loadfile", loadfile50);
  def("loadstring", loadstring50);
  def("error", error50);
  def("dostring", dostring50);
  def("getfenv", getfenv50);
  def("setfenv", setfenv50);
  def("getmetatable", getmetatable50);
  def("setmetatable", setmetatable50);
  def("next", next50);
  def("pairs", pairs50);
  def("ipairs", ipairs50);
  def("pcall", pcall50);
  def("print", print50);
  def("rawequal", rawequal50);
  def("rawget", rawget50);
  def("rawset", rawset50);
  def("tonumber", tonumber50);
  def("tostring", tostring50);
  def("type", type50);
  def("unpack", unpack50);
  def("getn", getn50);
  setf(overlay, "_VERSION", Value::str("Lua 5.0"));
  setf(overlay, "_G", Value(state.globals));
  install_string50(state, overlay);
  install_table50(state, overlay);
  install_math50(state, overlay);
  install_os50(state, overlay);
  setf(overlay, "io", Value(make_io_table(state)));
}

}  // namespace rw_lua::stdlib50
