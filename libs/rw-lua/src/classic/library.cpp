// Registration, argument checks and the base functions of the classic
// library.
#include "rw/lua/classic/library.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/text_util.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/ops.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/lua/core/num.hpp"
#include "rw/lua/run.hpp"

namespace rw_lua::stdlib {

namespace {

constexpr std::uint64_t kSlotBytes = 48;

LuaError bad_arg(std::size_t i, std::string_view name, std::string_view expected, std::string_view got) {
  return LuaError::runtime(rw_core::cat("bad argument #", i + 1, " to `", name, "' (", expected, " expected, got ",
                                        got, ")"));
}

LuaError arg_error(Args args, std::size_t i, std::string_view name, std::string_view expected) {
  return bad_arg(i, name, expected, i < args.size() ? args[i].type_name() : std::string_view("no value"));
}

Value arg_or_nil(Args args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

// The text of a value for print and messages: its bytes, or its description.
Results none() { return std::vector<Value>{}; }
Results one(Value v) {
  std::vector<Value> out;
  out.push_back(std::move(v));
  return out;
}

}  // namespace

// ---- Native ----

Results Native::call(State& state, Args args) {
  try {
    return function_(state, args);
  } catch (const std::bad_alloc&) {
    return LuaError::memory(rw_core::cat("not enough memory in `", name_, "'"));
  } catch (const std::length_error&) {
    return LuaError::memory(rw_core::cat("not enough memory in `", name_, "'"));
  }
}

std::string Native::describe() const { return rw_core::cat("function `", name_, "'"); }

void def(State& state, std::string_view name, NativeFn function) {
  state.set_global(name, Value(value::make_rc<Native>(std::string(name), function)));
}

void install(State& state) {
  struct Entry {
    std::string_view name;
    NativeFn fn;
  };
  static constexpr Entry kEntries[] = {
      {"assert", base_assert},       {"call", base_call},         {"collectgarbage", base_collectgarbage},
      {"date", os_date},             {"dostring", base_dostring}, {"error", base_error},
      {"exit", os_exit},             {"foreach", base_foreach},   {"foreachi", base_foreachi},
      {"format", str_format},        {"getenv", os_getenv},       {"getglobal", base_getglobal},
      {"getn", base_getn},           {"gsub", str_gsub},          {"next", base_next},
      {"print", base_print},         {"rawget", base_rawget},     {"rawset", base_rawset},
      {"setglobal", base_setglobal}, {"sort", base_sort},         {"strbyte", str_byte},
      {"strchar", str_char},         {"strfind", str_find},       {"strlen", str_len},
      {"strlower", str_lower},       {"strrep", str_rep},         {"strsub", str_sub},
      {"strupper", str_upper},       {"tinsert", base_tinsert},   {"tonumber", base_tonumber},
      {"tostring", base_tostring},   {"tremove", base_tremove},   {"type", base_type},
      {"abs", math_abs},             {"ceil", math_ceil},         {"cos", math_cos},
      {"exp", math_exp},             {"floor", math_floor},       {"log", math_log},
      {"max", math_max},             {"min", math_min},           {"mod", math_mod},
      {"random", math_random},       {"randomseed", math_randomseed}, {"sin", math_sin},
      {"sqrt", math_sqrt},
  };
  for (const Entry& e : kEntries) def(state, e.name, e.fn);
  state.set_global("PI", Value::number(3.141592653589793));
}

// ---- limits and checks ----

LuaStatus check_string_size(std::uint64_t bytes) {
  if (bytes <= kMaxStringBytes) return {};
  return LuaError::memory(rw_core::cat("string of ", bytes, " bytes is too long (at most ", kMaxStringBytes, ")"));
}

LuaStatus print_text(State& state, std::string_view text) {
  RW_TRY(check_string_size(std::uint64_t{state.output.size()} + text.size()));
  state.output += text;
  return {};
}

LuaStatus print_piece(const State& state, std::string& line, std::string_view bytes) {
  // Invalid bytes only grow as text, so the raw length is checked first.
  const std::uint64_t before = std::uint64_t{state.output.size()} + line.size();
  RW_TRY(check_string_size(before + bytes.size()));
  const std::string text = detail::utf8_lossy(bytes);
  RW_TRY(check_string_size(before + text.size()));
  line += text;
  return {};
}

LuaStatus append_piece(State& state, std::string& out, std::string_view piece) {
  const std::uint64_t size = std::uint64_t{out.size()} + piece.size();
  RW_TRY(check_string_size(size));
  if (state.memory_used > state.memory_limit || size > state.memory_limit - state.memory_used) {
    return state.charge_alloc(size);
  }
  RW_TRY(state.charge_work(1 + piece.size() / 32));
  out.append(piece);
  return {};
}

std::uint64_t comparison_work(const Value& a, const Value& b) {
  if (!a.is_str() || !b.is_str()) return 1;
  return 1 + std::min(a.str_ptr()->size(), b.str_ptr()->size()) / 32;
}

LuaResult<Value> join_strings(State& state, std::string_view a, std::string_view b) {
  const std::uint64_t n = std::uint64_t{a.size()} + b.size();
  RW_TRY(check_string_size(n));
  RW_TRY(state.charge_alloc(n));
  return Value(value::LuaString::build(static_cast<std::size_t>(n), [&](char* out) {
    if (!a.empty()) std::memcpy(out, a.data(), a.size());
    if (!b.empty()) std::memcpy(out + a.size(), b.data(), b.size());
  }));
}

LuaStatus check_list_size(std::int64_t items) {
  if (items <= kMaxListItems) return {};
  return LuaError::memory(rw_core::cat("list of ", items, " items is too long (at most ", kMaxListItems, ")"));
}

std::int64_t whole(double x) noexcept {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775808.0) return INT64_MAX;
  if (x < -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(x);
}

LuaResult<double> num_arg(Args args, std::size_t i, std::string_view name) {
  if (i < args.size()) {
    if (auto x = args[i].as_number()) return *x;
  }
  return arg_error(args, i, name, "number");
}

LuaResult<Rc<Table>> table_arg(Args args, std::size_t i, std::string_view name) {
  if (i < args.size() && args[i].is_table()) return args[i].table();
  return arg_error(args, i, name, "table");
}

LuaResult<Value> fn_arg(Args args, std::size_t i, std::string_view name) {
  if (i < args.size() && args[i].is_function()) return args[i];
  return arg_error(args, i, name, "function");
}

LuaResult<LStr> str_arg(Args args, std::size_t i, std::string_view name) {
  if (i < args.size()) {
    if (auto bytes = args[i].to_bytes()) return std::move(*bytes);
  }
  return arg_error(args, i, name, "string");
}

// ---- base functions ----

Results base_assert(State&, Args args) {
  if (!args.empty() && interp::truthy(args[0])) return std::vector<Value>(args.begin(), args.end());
  if (args.size() >= 2) {
    if (auto bytes = args[1].to_bytes()) return LuaError::runtime(detail::utf8_lossy((*bytes)->view()));
  }
  return LuaError::runtime("assertion failed!");
}

Results base_call(State& state, Args args) {
  RW_TRY_ASSIGN(Value f, fn_arg(args, 0, "call"));
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 1, "call"));
  const std::int64_t border = t->array_len();
  RW_TRY(check_list_size(border));
  RW_TRY(state.charge_work(static_cast<std::uint64_t>(std::max<std::int64_t>(border, 0))));
  std::vector<Value> call_args = t->array_slice();
  t.reset();
  return interp::call_value(state, f, std::move(call_args));
}

Results base_collectgarbage(State&, Args) { return none(); }

Results base_dostring(State& state, Args args) {
  RW_TRY_ASSIGN(LStr source, str_arg(args, 0, "dostring"));
  if (source->size() > 0 && source->data()[0] == 27) {
    return LuaError::runtime("`dostring' cannot run pre-compiled code");
  }
  LStr name = source;
  if (args.size() >= 2 && !args[1].is_nil()) {
    RW_TRY_ASSIGN(name, str_arg(args, 1, "dostring"));
  }
  const std::string chunk_name = rw_core::cat("string `", detail::utf8_lossy(name->view()), "'");
  auto result = run(state, chunk_name, source->view());
  if (result.ok()) {
    if (!result->empty()) return result;
    return one(Value(UserData::make(0, std::vector<std::uint8_t>{})));
  }
  const LuaError& e = result.error();
  if (e.kind() != LuaErrorKind::Syntax && e.kind() != LuaErrorKind::Runtime) return std::move(result).error();
  const Value handler = state.get_global("_ERRORMESSAGE");
  if (handler.is_function()) (void)interp::call_value(state, handler, {Value::str(e.message())});
  std::vector<Value> out;
  out.emplace_back();
  out.push_back(Value::str(error::kind_text(e.kind())));
  return out;
}

Results base_error(State&, Args args) {
  if (args.empty()) return LuaError::runtime("bad argument #1 to `error' (string expected, got no value)");
  if (auto bytes = args[0].to_bytes()) return LuaError::runtime(detail::utf8_lossy((*bytes)->view()));
  return LuaError::runtime(
      rw_core::cat("bad argument #1 to `error' (string expected, got ", args[0].type_name(), ")"));
}

Results base_getglobal(State& state, Args args) {
  RW_TRY_ASSIGN(LStr name, str_arg(args, 0, "getglobal"));
  return one(state.get_global(detail::utf8_lossy(name->view())));
}

Results base_setglobal(State& state, Args args) {
  RW_TRY_ASSIGN(LStr name, str_arg(args, 0, "setglobal"));
  state.set_global(detail::utf8_lossy(name->view()), arg_or_nil(args, 1));
  return none();
}

Results base_next(State&, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "next"));
  const Value key = arg_or_nil(args, 1);
  Table::Next n = t->raw_next(&key);
  switch (n.outcome) {
    case Table::NextOutcome::End: return one(Value());
    case Table::NextOutcome::KeyNotFound: return LuaError::runtime("invalid key for `next'");
    case Table::NextOutcome::Pair: break;
  }
  std::vector<Value> out;
  out.push_back(std::move(n.key));
  out.push_back(std::move(n.value));
  return out;
}

Results base_print(State& state, Args args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += '\t';
    if (auto bytes = args[i].to_bytes()) {
      RW_TRY(print_piece(state, line, (*bytes)->view()));
    } else {
      line += value::short_describe(args[i]);
    }
  }
  line += '\n';
  RW_TRY(print_text(state, line));
  return none();
}

Results base_rawget(State&, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "rawget"));
  return one(t->raw_get(arg_or_nil(args, 1)));
}

Results base_rawset(State& state, Args args) {
  RW_TRY_ASSIGN(Rc<Table> t, table_arg(args, 0, "rawset"));
  RW_TRY_ASSIGN(const bool made, t->raw_set_counted(arg_or_nil(args, 1), arg_or_nil(args, 2)));
  if (made) RW_TRY(state.charge_alloc(kSlotBytes));
  return one(Value(std::move(t)));
}

namespace {

// tonumber with a base other than 10: nil (an empty optional) on any bad digit.
std::optional<double> to_number_in_base(const Value& v, int base) {
  std::string digits;
  if (v.is_number()) {
    double x = v.number_value();
    if (std::isinf(x)) return std::nullopt;
    if (x == 0) {
      digits = "0";
    } else {
      while (x >= 1) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(std::fmod(x, 10))));
        x = std::trunc(x / 10);
      }
    }
  } else if (v.is_str()) {
    digits = std::string(v.str_ptr()->view());
  } else {
    return std::nullopt;
  }
  double acc = 0;
  for (const char ch : digits) {
    int d;
    if (ch >= '0' && ch <= '9') {
      d = ch - '0';
    } else if (ch >= 'a' && ch <= 'z') {
      d = ch - 'a' + 10;
    } else if (ch >= 'A' && ch <= 'Z') {
      d = ch - 'A' + 10;
    } else {
      return std::nullopt;
    }
    if (d >= base) return std::nullopt;
    acc = acc * base + d;
  }
  return acc;
}

}  // namespace

Results base_tonumber(State&, Args args) {
  if (args.empty()) return one(Value());
  if (args.size() >= 2 && args[1].is_number() && !(args[1].number_value() == 10)) {
    const double b = args[1].number_value();
    if (!(b >= 2 && b < 37)) return one(Value());
    auto x = to_number_in_base(args[0], static_cast<int>(b));
    return one(x ? Value::number(*x) : Value());
  }
  const Value& v = args[0];
  if (v.is_number()) return one(v);
  if (v.is_str()) {
    if (auto x = num::string_to_number(v.str_ptr()->view())) return one(Value::number(*x));
  }
  return one(Value());
}

Results base_tostring(State&, Args args) {
  const Value v = arg_or_nil(args, 0);
  if (auto bytes = v.to_bytes()) return one(Value(std::move(*bytes)));
  return one(Value::str(value::short_describe(v)));
}

Results base_type(State&, Args args) { return one(Value::str(arg_or_nil(args, 0).type_name())); }

}  // namespace rw_lua::stdlib
