// Operators, coercions and metamethods of the 5.x dialects.
#include <cmath>
#include <cstdint>
#include <string>

#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/classic/ops.hpp"
#include "rw/lua/core/fdlibm.hpp"
#include "rw/lua/core/num.hpp"
#include "rw/lua/lua55/interp.hpp"

namespace rw_lua::interp55 {

namespace {

// The numeric value of an arithmetic operand: integers, floats and strings
// holding a number (always a float).
bool arith_operand(const Value& v, Value& out) {
  switch (v.kind()) {
    case Value::Kind::Integer:
    case Value::Kind::Number: out = v; return true;
    case Value::Kind::Str:
      if (auto x = num::string_to_number(v.str_ptr()->view())) {
        out = Value::number(*x);
        return true;
      }
      return false;
    default: return false;
  }
}

using U64 = std::uint64_t;

std::int64_t wrap(U64 x) { return static_cast<std::int64_t>(x); }
U64 bits(std::int64_t x) { return static_cast<U64>(x); }

std::string_view event_of(BinOp op) {
  switch (op) {
    case BinOp::Add: return "__add";
    case BinOp::Sub: return "__sub";
    case BinOp::Mul: return "__mul";
    case BinOp::Div: return "__div";
    case BinOp::IDiv: return "__idiv";
    case BinOp::Mod: return "__mod";
    case BinOp::Pow: return "__pow";
    case BinOp::Concat: return "__concat";
    case BinOp::BAnd: return "__band";
    case BinOp::BOr: return "__bor";
    case BinOp::BXor: return "__bxor";
    case BinOp::Shl: return "__shl";
    case BinOp::Shr: return "__shr";
    case BinOp::Eq: case BinOp::Ne: return "__eq";
    case BinOp::Lt: case BinOp::Gt: return "__lt";
    default: return "__le";
  }
}

LuaResult<Value> first_of(State& state, const Value& f, std::vector<Value> args) {
  RW_TRY_ASSIGN(std::vector<Value> r, call(state, f, std::move(args)));
  return first(std::move(r));
}

double as_float(const Value& v) { return v.is_integer() ? static_cast<double>(v.integer_value()) : v.number_value(); }

std::int64_t shift_left(std::int64_t x, std::int64_t n) {
  if (n <= -64 || n >= 64) return 0;
  if (n >= 0) return wrap(bits(x) << n);
  return wrap(bits(x) >> -n);
}

// The integer of a bitwise operand that is numeric.
std::optional<std::int64_t> bit_int(const Value& v) {
  if (v.is_integer()) return v.integer_value();
  return value::float_to_integer(v.number_value());
}

LuaResult<Value> arith(State& state, BinOp op, const Value& x, const Value& y) {
  if (x.is_integer() && y.is_integer()) {
    const std::int64_t a = x.integer_value();
    const std::int64_t b = y.integer_value();
    switch (op) {
      case BinOp::Add: return Value::integer(wrap(bits(a) + bits(b)));
      case BinOp::Sub: return Value::integer(wrap(bits(a) - bits(b)));
      case BinOp::Mul: return Value::integer(wrap(bits(a) * bits(b)));
      case BinOp::IDiv: {
        if (b == 0) return rt("attempt to perform 'n//0'");
        if (b == -1) return Value::integer(wrap(U64{0} - bits(a)));
        std::int64_t q = a / b;
        if (a % b != 0 && ((a < 0) != (b < 0))) --q;
        return Value::integer(q);
      }
      case BinOp::Mod: {
        if (b == 0) return rt("attempt to perform 'n%%0'");
        if (b == -1) return Value::integer(0);
        std::int64_t r = a % b;
        if (r != 0 && ((r < 0) != (b < 0))) r += b;
        return Value::integer(r);
      }
      default: break;
    }
  }
  (void)state;
  const double a = as_float(x);
  const double b = as_float(y);
  switch (op) {
    case BinOp::Add: return Value::number(a + b);
    case BinOp::Sub: return Value::number(a - b);
    case BinOp::Mul: return Value::number(a * b);
    case BinOp::Div: return Value::number(a / b);
    case BinOp::IDiv: return Value::number(std::floor(a / b));
    case BinOp::Mod: {
      double m = std::fmod(a, b);
      if (m != 0 && ((m < 0) != (b < 0))) m += b;
      return Value::number(m);
    }
    default: return Value::number(fdlibm::pow(a, b));
  }
}

std::optional<ast::BinOp> classic_op(BinOp op) {
  switch (op) {
    case BinOp::Add: return ast::BinOp::Add;
    case BinOp::Sub: return ast::BinOp::Sub;
    case BinOp::Mul: return ast::BinOp::Mul;
    case BinOp::Div: return ast::BinOp::Div;
    case BinOp::Pow: return ast::BinOp::Pow;
    case BinOp::Concat: return ast::BinOp::Concat;
    default: return std::nullopt;
  }
}

bool is_numeric(const Value& v) {
  Value tmp;
  return arith_operand(v, tmp);
}

LuaResult<bool> equal(State& state, const Value& a, const Value& b) {
  if (a.is_table() && b.is_table() && a.identity() != b.identity()) {
    auto m = meta(a, "__eq");
    if (!m) m = meta(b, "__eq");
    if (!m) return false;
    RW_TRY_ASSIGN(Value r, first_of(state, *m, {a, b}));
    return truthy(r);
  }
  return value::values_equal(a, b);
}

}  // namespace

std::optional<Value> meta(const Value& v, std::string_view event) {
  if (!v.is_table()) return std::nullopt;
  const Rc<Table>& mt = v.table_ptr()->metatable();
  if (!mt) return std::nullopt;
  Value m = mt->raw_get_str(event);
  if (m.is_nil()) return std::nullopt;
  return m;
}

Value normalise(Value v) {
  if (v.is_integer()) return Value::number(static_cast<double>(v.integer_value()));
  if (v.is_bool()) return v.bool_value() ? Value::number(1) : Value();
  return v;
}

std::optional<LStr> to_bytes_in(const Value& v, int dialect) {
  if (v.is_number() && dialect == kMode50) return value::lstr(num::format_number_prec(v.number_value(), 14));
  return v.to_bytes();
}

LuaResult<Value> tostr_in(State& state, const Value& v, int dialect) {
  if (auto m = meta(v, "__tostring")) {
    RW_TRY_ASSIGN(Value r, first_of(state, *m, {v}));
    if (r.is_str() || r.is_number() || r.is_integer()) return Value(*r.to_bytes());
    return rt("'__tostring' must return a string");
  }
  switch (v.kind()) {
    case Value::Kind::Nil: return Value::str("nil");
    case Value::Kind::Bool: return Value::str(v.bool_value() ? "true" : "false");
    case Value::Kind::Table:
    case Value::Kind::Function:
    case Value::Kind::UserData: return Value::str(value::short_describe(v));
    default: return Value(*to_bytes_in(v, dialect));
  }
}

LuaResult<Value> metabin(State& state, BinOp op, const Value& a, const Value& b, std::string_view prefix) {
  const std::string_view event = event_of(op);
  auto m = meta(a, event);
  if (!m) m = meta(b, event);
  if (m) return first_of(state, *m, {a, b});
  if (auto cop = classic_op(op)) {
    const auto object = [](const Value& v) { return v.is_table() || v.is_userdata(); };
    if (object(a) || object(b)) return interp::binary(state, *cop, normalise(a), normalise(b));
  }
  const bool blame_b = is_numeric(a) || (op == BinOp::Concat && a.is_str());
  return rt(rw_core::cat(prefix, " ", (blame_b ? b : a).type_name(), " value"));
}

LuaResult<Value> binary_in(State& state, BinOp op, const Value& a, const Value& b, int dialect) {
  switch (op) {
    case BinOp::Add: case BinOp::Sub: case BinOp::Mul: case BinOp::Div:
    case BinOp::IDiv: case BinOp::Mod: case BinOp::Pow: {
      if ((a.is_integer() || a.is_number()) && (b.is_integer() || b.is_number())) return arith(state, op, a, b);
      Value x, y;
      if (arith_operand(a, x) && arith_operand(b, y)) return arith(state, op, x, y);
      return metabin(state, op, a, b, "attempt to perform arithmetic on a");
    }
    case BinOp::BAnd: case BinOp::BOr: case BinOp::BXor: case BinOp::Shl: case BinOp::Shr: {
      Value x, y;
      if (!arith_operand(a, x) || !arith_operand(b, y)) {
        return metabin(state, op, a, b, "attempt to perform bitwise operation on a");
      }
      const auto i = bit_int(x);
      if (!i) return rt("number has no integer representation");
      const auto j = bit_int(y);
      if (!j) return rt("number has no integer representation");
      switch (op) {
        case BinOp::BAnd: return Value::integer(wrap(bits(*i) & bits(*j)));
        case BinOp::BOr: return Value::integer(wrap(bits(*i) | bits(*j)));
        case BinOp::BXor: return Value::integer(wrap(bits(*i) ^ bits(*j)));
        case BinOp::Shl: return Value::integer(shift_left(*i, *j));
        default:
          if (*j <= -64 || *j >= 64) return Value::integer(0);
          return Value::integer(shift_left(*i, -*j));
      }
    }
    case BinOp::Concat: {
      const auto textual = [](const Value& v) { return v.is_str() || v.is_number() || v.is_integer(); };
      if (!textual(a) || !textual(b)) return metabin(state, op, a, b, "attempt to concatenate a");
      const LStr l = *to_bytes_in(a, dialect);
      const LStr r = *to_bytes_in(b, dialect);
      return stdlib::join_strings(state, l->view(), r->view());
    }
    case BinOp::Eq: {
      RW_TRY_ASSIGN(bool eq, equal(state, a, b));
      return Value::boolean(eq);
    }
    case BinOp::Ne: {
      RW_TRY_ASSIGN(bool eq, equal(state, a, b));
      return Value::boolean(!eq);
    }
    case BinOp::Lt: {
      RW_TRY_ASSIGN(bool r, less(state, a, b, false));
      return Value::boolean(r);
    }
    case BinOp::Le: {
      RW_TRY_ASSIGN(bool r, less(state, a, b, true));
      return Value::boolean(r);
    }
    case BinOp::Gt: {
      RW_TRY_ASSIGN(bool r, less(state, b, a, false));
      return Value::boolean(r);
    }
    case BinOp::Ge: {
      RW_TRY_ASSIGN(bool r, less(state, b, a, true));
      return Value::boolean(r);
    }
    case BinOp::And: return truthy(a) ? b : a;
    case BinOp::Or: return truthy(a) ? a : b;
  }
  return Value();
}

LuaResult<bool> less(State& state, const Value& a, const Value& b, bool or_equal) {
  if (a.is_integer() && b.is_integer()) {
    return or_equal ? a.integer_value() <= b.integer_value() : a.integer_value() < b.integer_value();
  }
  if ((a.is_integer() || a.is_number()) && (b.is_integer() || b.is_number())) {
    const double x = as_float(a);
    const double y = as_float(b);
    return or_equal ? x <= y : x < y;
  }
  if (a.is_str() && b.is_str()) {
    const int c = a.str_ptr()->view().compare(b.str_ptr()->view());
    return or_equal ? c <= 0 : c < 0;
  }
  const std::string_view event = or_equal ? "__le" : "__lt";
  auto m = meta(a, event);
  if (!m) m = meta(b, event);
  if (m) {
    RW_TRY_ASSIGN(Value r, first_of(state, *m, {a, b}));
    return truthy(r);
  }
  if (a.type_name() == b.type_name()) return rt(rw_core::cat("attempt to compare two ", a.type_name(), " values"));
  return rt(rw_core::cat("attempt to compare ", a.type_name(), " with ", b.type_name()));
}

LuaResult<Value> unary(State& state, UnOp op, const Value& v) {
  switch (op) {
    case UnOp::Not: return Value::boolean(!truthy(v));
    case UnOp::Len: {
      if (v.is_str()) return Value::integer(static_cast<std::int64_t>(v.str_ptr()->size()));
      if (v.is_table()) {
        if (auto m = meta(v, "__len")) return first_of(state, *m, {v});
        return Value::integer(v.table_ptr()->array_len());
      }
      return rt(rw_core::cat("attempt to get length of a ", v.type_name(), " value"));
    }
    case UnOp::Neg: {
      if (v.is_number()) return Value::number(-v.number_value());
      if (v.is_integer()) return Value::integer(wrap(U64{0} - bits(v.integer_value())));
      if (auto m = meta(v, "__unm")) return first_of(state, *m, {v, v});
      if (v.is_str()) {
        if (auto x = num::string_to_number(v.str_ptr()->view())) return Value::number(-*x);
      }
      return interp::unary(state, ast::UnOp::Neg, normalise(v));
    }
    case UnOp::BNot: {
      std::optional<std::int64_t> i;
      if (v.is_integer() || v.is_number()) i = bit_int(v);
      if (i) return Value::integer(wrap(~bits(*i)));
      if (auto m = meta(v, "__bnot")) return first_of(state, *m, {v, v});
      return rt(rw_core::cat("attempt to perform bitwise operation on a ", v.type_name(), " value"));
    }
  }
  return Value();
}

}  // namespace rw_lua::interp55
