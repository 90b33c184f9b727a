// Expressions: constant values and their GLSL text, conversions, identifiers,
// literals, operators, member access and indexing.
#include "wgsl/program.hpp"

#include <climits>
#include <cmath>
#include <cstring>

namespace rw_gpu::wgsl::detail {

std::string Program::value_text_at(const Type* t, const std::vector<Scalar>& s, std::size_t& at) {
  switch (t->k) {
    case K::Bool: return s[at++].i ? "true" : "false";
    case K::I32: case K::AInt: return glsl_int(s[at++].i);
    case K::U32: return std::to_string(s[at++].i) + "u";
    case K::F32: case K::AFloat: return glsl_float(s[at++].f);
    case K::Vec: case K::Mat: case K::Array: {
      std::string out = gtype(t) + "(";
      std::uint32_t n = t->k == K::Mat ? t->n * t->rows : t->n;
      const Type* el = t->k == K::Array ? t->elem : t->elem;
      for (std::uint32_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += value_text_at(el, s, at);
      }
      return out + ")";
    }
    case K::Struct: {
      std::string out = gtype(t) + "(";
      std::vector<std::string> parts(t->members.size());
      for (std::size_t i = 0; i < t->members.size(); ++i) parts[i] = value_text_at(t->members[i].type, s, at);
      bool first = true;
      for (int slot : t->glsl_slots) {
        if (!first) out += ", ";
        first = false;
        out += slot < 0 ? std::string("0u") : parts[static_cast<std::size_t>(slot)];
      }
      return out + ")";
    }
    default: fail(Loc{}, "internal: value of type " + t->key);
  }
}

std::string Program::value_text(const Value& v) {
  std::size_t at = 0;
  return value_text_at(concretize(types_, v.type), v.s, at);
}

Ex Program::from_value(Value v, Loc loc) {
  if (scalar_count(v.type) > kMaxConstScalars) fail(loc, "constant value too large");
  Ex e;
  e.t = v.type;
  e.s = value_text(v);
  e.cv = std::move(v);
  e.loc = loc;
  return e;
}

bool Program::can_convert(const Type* from, const Type* to) const {
  if (from == to) return true;
  if (from->k != to->k) {
    if (from->k == K::AInt) return to->k == K::I32 || to->k == K::U32 || to->k == K::F32 || to->k == K::AFloat;
    if (from->k == K::AFloat) return to->k == K::F32;
    return false;
  }
  if (from->k == K::Vec || from->k == K::Mat || from->k == K::Array)
    return from->n == to->n && from->rows == to->rows && can_convert(from->elem, to->elem);
  return false;
}

Ex Program::load(Ex e) {
  if (e.t->k == K::Ptr && !e.ref) return e;
  if (!e.ref) return e;
  if (e.t->k == K::Atomic || (e.t->k == K::Array && (e.t->n == 0 || e.t->elem->k == K::Atomic)) ||
      (e.t->k == K::Struct && !constructible(e.t)))
    fail(e.loc, "a value of type " + e.t->key + " cannot be loaded");
  if (e.access == StorageAccess::Write) fail(e.loc, "cannot read a write-only reference");
  if (e.block) {
    std::string out = gtype(e.t) + "(";
    bool first = true;
    for (int slot : e.t->glsl_slots) {
      if (!first) out += ", ";
      first = false;
      out += slot < 0 ? std::string("0u") : block_member(e.s, e.t->members[static_cast<std::size_t>(slot)], e.as);
    }
    e.s = out + ")";
    e.block = nullptr;
  }
  e.ref = false;
  return e;
}

Ex Program::convert(const Ex& in, const Type* to, Loc loc) {
  Ex e = load(in);
  if (e.t == to) return e;
  if (!can_convert(e.t, to) || !e.cv)
    fail(loc, "cannot convert " + e.t->key + " to " + to->key);
  const Type* from_s = scalar_of(e.t);
  const Type* to_s = scalar_of(to);
  Value v;
  v.type = to;
  v.s = e.cv->s;
  for (Scalar& x : v.s) {
    if (from_s->k == K::AInt) {
      if (to_s->k == K::I32 && !fits_i32(x.i)) fail(loc, "value " + std::to_string(x.i) + " does not fit i32");
      if (to_s->k == K::U32 && !fits_u32(x.i)) fail(loc, "value " + std::to_string(x.i) + " does not fit u32");
      if (to_s->k == K::F32 || to_s->k == K::AFloat) {
        x.f = static_cast<double>(x.i);
        if (to_s->k == K::F32) {
          if (!fits_f32(x.f)) fail(loc, "value does not fit f32");
          x.f = to_f32(x.f);
        }
      }
    } else if (from_s->k == K::AFloat && to_s->k == K::F32) {
      if (!fits_f32(x.f)) fail(loc, "value does not fit f32");
      x.f = to_f32(x.f);
    }
  }
  return from_value(std::move(v), loc);
}

Ex Program::concrete(Ex e) {
  e = load(std::move(e));
  if (is_abstract(e.t)) return convert(e, concretize(types_, e.t), e.loc);
  return e;
}

Value Program::zero_value(const Type* t) {
  Value v;
  v.type = t;
  v.s.resize(scalar_count(t));
  return v;
}

std::string Program::zero_text(const Type* t) {
  if (t->k == K::Atomic) return scalar_glsl(t->elem) + std::string("(0)");
  if (t->k == K::Array && t->elem->k == K::Atomic) {
    std::string out = gtype(t) + "(";
    for (std::uint32_t i = 0; i < t->n; ++i) out += (i ? ", " : "") + zero_text(t->elem);
    return out + ")";
  }
  if (t->k == K::Struct) {
    std::string out = gtype(t) + "(";
    bool first = true;
    for (int slot : t->glsl_slots) {
      if (!first) out += ", ";
      first = false;
      out += slot < 0 ? std::string("0u") : zero_text(t->members[static_cast<std::size_t>(slot)].type);
    }
    return out + ")";
  }
  if (scalar_count(t) > kMaxConstScalars) unsupported(Loc{}, "zero value of " + t->key + " too large");
  return value_text(zero_value(t));
}

Ex Program::expr(const Expr& e) {
  if (++depth_ > kMaxDepth * 2 || stack_low()) fail(e.loc, "expression nesting too deep");
  struct Guard {
    int& d;
    ~Guard() { --d; }
  } guard{depth_};
  Ex r;
  switch (e.kind) {
    case Expr::Ident: r = ident(e); break;
    case Expr::IntLit: case Expr::FloatLit: case Expr::BoolLit: r = literal(e); break;
    case Expr::Unary: r = unary(e); break;
    case Expr::Binary: r = binary(e); break;
    case Expr::Member: r = member(e); break;
    case Expr::Index: r = index(e); break;
    case Expr::Call: r = call(e); break;
  }
  r.loc = e.loc;
  return r;
}

Ex Program::ident(const Expr& e) {
  if (e.has_targs) fail(e.loc, "'" + e.name + "' is not a value");
  if (const Local* l = find_local(e.name)) {
    if (l->cv) {
      Ex x = from_value(*l->cv, e.loc);
      if (!l->glsl.empty() && l->t->k == K::Array) x.s = l->glsl;
      return x;
    }
    Ex x;
    x.t = l->t;
    x.s = l->glsl;
    x.ref = l->is_var;
    x.as = l->as;
    x.access = l->access;
    x.block = l->block;
    return x;
  }
  int gi = lookup_global(e.name);
  if (gi < 0) {
    if (e.name == "_") fail(e.loc, "'_' is not a value");
    fail(e.loc, "unknown identifier '" + e.name + "'");
  }
  Global& g = globals_[static_cast<std::size_t>(use_global(gi))];
  Ex x;
  x.loc = e.loc;
  switch (g.kind) {
    case Global::Const:
      x = from_value(*g.value, e.loc);
      if (g.type->k == K::Array) {
        if (g.text.empty()) g.text = "const " + gdecl(concretize(types_, g.type), g.glsl) + " = " + x.s + ";\n";
        x.s = g.glsl;
      }
      return x;
    case Global::Override:
      if (override_values_) {
        auto v = override_values_->find(gi);
        if (v != override_values_->end()) return from_value(Value{g.type, {v->second}}, e.loc);
      }
      x.t = g.type;
      x.s = g.glsl;
      return x;
    case Global::Var:
      x.t = g.type;
      x.s = g.glsl;
      x.as = g.as;
      x.access = g.access;
      if (g.as == AS::Handle) return x;
      if (split_matrix(g.type, g.as)) x.s = split_columns(g.type, g.glsl, "rw_c");
      x.ref = true;
      if ((g.as == AS::Uniform || g.as == AS::Storage) && g.type->k == K::Struct) x.block = g.type;
      if (g.as == AS::Workgroup) {
        auto& f = globals_[static_cast<std::size_t>(cur_)].flags;
        if (!f.workgroup) f.workgroup = e.loc;
      }
      return x;
    default: fail(e.loc, "'" + e.name + "' is not a value");
  }
}

Ex Program::literal(const Expr& e) {
  Value v;
  const std::string& t = e.name;
  if (e.kind == Expr::BoolLit) {
    v.type = types_.bool_;
    v.s.push_back(Scalar{t == "true" ? 1 : 0, 0});
    return from_value(std::move(v), e.loc);
  }
  if (e.kind == Expr::IntLit) {
    char suffix = t.back() == 'i' || t.back() == 'u' ? t.back() : 0;
    std::string digits = suffix ? t.substr(0, t.size() - 1) : t;
    bool hex = digits.size() > 2 && (digits[1] == 'x' || digits[1] == 'X');
    std::uint64_t x = 0;
    for (std::size_t i = hex ? 2 : 0; i < digits.size(); ++i) {
      char c = digits[i];
      std::uint64_t d = c >= '0' && c <= '9' ? static_cast<std::uint64_t>(c - '0')
                                            : static_cast<std::uint64_t>((c | 0x20) - 'a' + 10);
      std::uint64_t base = hex ? 16 : 10;
      if (x > (static_cast<std::uint64_t>(INT64_MAX) - d) / base) fail(e.loc, "integer literal out of range");
      x = x * base + d;
    }
    auto i = static_cast<std::int64_t>(x);
    v.type = suffix == 'i' ? types_.i32 : suffix == 'u' ? types_.u32 : types_.aint;
    if (suffix == 'i' && i > INT32_MAX) fail(e.loc, "integer literal out of range for i32");
    if (suffix == 'u' && i > static_cast<std::int64_t>(UINT32_MAX)) fail(e.loc, "integer literal out of range for u32");
    v.s.push_back(Scalar{i, 0});
    return from_value(std::move(v), e.loc);
  }
  bool f = t.back() == 'f';
  std::string digits = f ? t.substr(0, t.size() - 1) : t;
  double d = std::strtod(digits.c_str(), nullptr);
  if (!std::isfinite(d) || (f && !fits_f32(d))) fail(e.loc, "float literal out of range");
  v.type = f ? types_.f32 : types_.afloat;
  v.s.push_back(Scalar{0, f ? to_f32(d) : d});
  return from_value(std::move(v), e.loc);
}

// Checks an abstract-int or i32/u32 result of constant evaluation.
void check_int_result(const Type* s, i128 v, Loc loc) {
  bool ok = s->k == K::I32 ? (v >= INT32_MIN && v <= INT32_MAX)
            : s->k == K::U32 ? (v >= 0 && v <= UINT32_MAX)
                             : (v >= INT64_MIN && v <= INT64_MAX);
  if (!ok) fail(loc, "constant " + s->key + " overflow");
}

void check_float_result(const Type* s, double& v, Loc loc) {
  if (s->k == K::F32) {
    if (!fits_f32(v)) fail(loc, "constant f32 result is not finite");
    v = to_f32(v);
  } else if (!std::isfinite(v)) {
    fail(loc, "constant result is not finite");
  }
}

Ex Program::unary(const Expr& e) {
  const std::string& op = e.name;
  if (op == "&") {
    Ex x = expr(*e.args[0]);
    if (!x.ref) fail(e.loc, "'&' needs a reference");
    if (x.as == AS::Handle) fail(e.loc, "cannot take the address of a handle");
    Ex p;
    p.t = types_.ptr(x.as, x.t, x.access);
    p.s = x.s;
    p.block = x.block;
    return p;
  }
  if (op == "*") {
    Ex x = expr(*e.args[0]);
    if (x.t->k != K::Ptr || x.ref) fail(e.loc, "'*' needs a pointer");
    Ex r;
    r.t = x.t->elem;
    r.s = x.s;
    r.ref = true;
    r.as = x.t->as;
    r.access = x.t->access;
    r.block = x.block;
    return r;
  }
  Ex x = load(expr(*e.args[0]));
  const Type* s = scalar_of(x.t);
  if (!s || (x.t->k != K::Vec && !is_scalar(x.t))) fail(e.loc, "operator '" + op + "' cannot take " + x.t->key);
  bool vec = x.t->k == K::Vec;
  Ex r;
  r.t = x.t;
  if (op == "-") {
    if (s->k == K::Bool || s->k == K::U32) fail(e.loc, "operator '-' cannot take " + x.t->key);
    r.s = "(-" + x.s + ")";
  } else if (op == "!") {
    if (s->k != K::Bool) fail(e.loc, "operator '!' needs bool");
    r.s = vec ? "not(" + x.s + ")" : "(!" + x.s + ")";
  } else {
    if (!is_int_scalar(s)) fail(e.loc, "operator '~' needs an integer");
    r.s = "(~" + x.s + ")";
  }
  if (x.cv) {
    Value v = *x.cv;
    for (Scalar& c : v.s) {
      if (op == "-") {
        if (s->k == K::F32 || s->k == K::AFloat) {
          c.f = -c.f;
        } else {
          check_int_result(s, -static_cast<i128>(c.i), e.loc);
          c.i = -c.i;
        }
      } else if (op == "!") {
        c.i = !c.i;
      } else if (s->k == K::U32) {
        c.i = static_cast<std::int64_t>(~static_cast<std::uint32_t>(c.i));
      } else {
        c.i = ~c.i;
      }
    }
    return from_value(std::move(v), e.loc);
  }
  return r;
}

// Brings the operands of an operator (or the T arguments of a built-in) to one
// type: abstract operands convert to the concrete one; scalars and vectors
// of the same scalar may mix where the caller allows.
const Type* Program::unify(std::vector<Ex*> args, Loc loc) {
  const Type* target = nullptr;
  for (Ex* a : args) {
    *a = load(*a);
    if (!is_abstract(a->t)) {
      target = scalar_of(a->t);
      break;
    }
  }
  if (!target) {
    target = types_.aint;
    for (Ex* a : args) {
      const Type* s = scalar_of(a->t);
      if (!s) fail(a->loc, "unexpected " + a->t->key);
      if (s->k == K::AFloat) target = types_.afloat;
    }
  }
  for (Ex* a : args) {
    const Type* s = scalar_of(a->t);
    if (!s) fail(a->loc, "unexpected " + a->t->key);
    if (s != target) *a = convert(*a, with_scalar(types_, a->t, target), loc);
  }
  return target;
}

namespace {
const char* vec_compare(const std::string& op) {
  if (op == "==") return "equal";
  if (op == "!=") return "notEqual";
  if (op == "<") return "lessThan";
  if (op == "<=") return "lessThanEqual";
  if (op == ">") return "greaterThan";
  return "greaterThanEqual";
}
}  // namespace

Ex Program::binary(const Expr& e) { return binop(e.name, expr(*e.args[0]), expr(*e.args[1]), e.loc); }

Ex Program::binop(const std::string& op, Ex l, Ex r, Loc loc) {
  l = load(std::move(l));
  r = load(std::move(r));
  auto bad = [&]() -> Ex { fail(loc, "operator '" + op + "' cannot take " + l.t->key + " and " + r.t->key); };
  if (op == "&&" || op == "||") {
    if (l.t != types_.bool_ || r.t != types_.bool_) bad();
    Ex x;
    x.t = types_.bool_;
    x.s = "(" + l.s + " " + op + " " + r.s + ")";
    if (l.cv && r.cv) {
      Value v = *l.cv;
      v.s[0].i = op == "&&" ? (l.cv->s[0].i && r.cv->s[0].i) : (l.cv->s[0].i || r.cv->s[0].i);
      return from_value(std::move(v), loc);
    }
    return x;
  }
  if (op == "<<" || op == ">>") {
    const Type* ls = scalar_of(l.t);
    if (!ls || !is_int_scalar(ls) || !(is_scalar(l.t) || l.t->k == K::Vec)) bad();
    if (is_abstract(l.t) && !l.cv) bad();
    const Type* want = with_scalar(types_, l.t, types_.u32);
    r = convert(r, want, loc);
    if (l.cv && r.cv) {
      Value v = *l.cv;
      for (std::size_t i = 0; i < v.s.size(); ++i) {
        std::int64_t sh = r.cv->s[r.cv->s.size() == 1 ? 0 : i].i;
        std::uint32_t bits = ls->k == K::AInt ? 64 : 32;
        if (sh >= bits) fail(loc, "shift amount out of range");
        if (op == "<<") {
          std::uint64_t raw = static_cast<std::uint64_t>(v.s[i].i) << sh;
          if (ls->k == K::U32) {
            if (raw >> 32) fail(loc, "constant u32 overflow");
            v.s[i].i = static_cast<std::int64_t>(raw);
          } else if (ls->k == K::I32) {
            auto w = static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(raw)));
            if ((w >> sh) != v.s[i].i) fail(loc, "constant i32 overflow");
            v.s[i].i = w;
          } else {
            auto w = static_cast<std::int64_t>(raw);
            if ((w >> sh) != v.s[i].i) fail(loc, "constant abstract-int overflow");
            v.s[i].i = w;
          }
        } else {
          v.s[i].i = v.s[i].i >> sh;
        }
      }
      return from_value(std::move(v), loc);
    }
    l = concrete(l);
    Ex x;
    x.t = l.t;
    std::string mask = l.t->k == K::Vec ? gtype(want) + "(31u)" : "31u";
    x.s = "(" + l.s + " " + op + " (" + r.s + " & " + mask + "))";
    return x;
  }
  // Matrix arithmetic.
  if (l.t->k == K::Mat || r.t->k == K::Mat) {
    const Type* s = unify({&l, &r}, loc);
    if (s->k != K::F32 && s->k != K::AFloat) bad();
    l = concrete(l);
    r = concrete(r);
    const Type* res = nullptr;
    if ((op == "+" || op == "-") && l.t == r.t) res = l.t;
    if (op == "*") {
      if (l.t->k == K::Mat && is_scalar(r.t)) res = l.t;
      else if (is_scalar(l.t) && r.t->k == K::Mat) res = r.t;
      else if (l.t->k == K::Mat && r.t->k == K::Vec && l.t->n == r.t->n) res = types_.vec(types_.f32, l.t->rows);
      else if (l.t->k == K::Vec && r.t->k == K::Mat && l.t->n == r.t->rows) res = types_.vec(types_.f32, r.t->n);
      else if (l.t->k == K::Mat && r.t->k == K::Mat && l.t->n == r.t->rows) res = types_.mat(types_.f32, r.t->n, l.t->rows);
    }
    if (!res) bad();
    Ex x;
    x.t = res;
    x.s = "(" + l.s + " " + op + " " + r.s + ")";
    return x;
  }
  bool lv = l.t->k == K::Vec, rv = r.t->k == K::Vec;
  if (!(lv || is_scalar(l.t)) || !(rv || is_scalar(r.t))) bad();
  if (lv && rv && l.t->n != r.t->n) bad();
  bool arith = op == "+" || op == "-" || op == "*" || op == "/" || op == "%";
  bool compare = op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
  if (!arith && (lv != rv)) bad();  // only arithmetic mixes vectors and scalars
  const Type* s = unify({&l, &r}, loc);
  const Type* shape = lv ? l.t : r.t;
  std::uint32_t n = lv ? l.t->n : rv ? r.t->n : 1;
  bool is_bool = s->k == K::Bool, is_float = is_float_scalar(s);
  if (arith && is_bool) bad();
  if ((op == "<" || op == "<=" || op == ">" || op == ">=") && is_bool) bad();
  if (op == "^" && !is_int_scalar(s)) bad();
  if ((op == "&" || op == "|") && !is_bool && !is_int_scalar(s)) bad();
  const Type* res = compare ? (n > 1 ? types_.vec(types_.bool_, n) : types_.bool_) : shape;
  if (l.cv && r.cv) {
    Value v;
    v.type = res;
    std::size_t count = n;
    for (std::size_t i = 0; i < count; ++i) {
      const Scalar& a = l.cv->s[lv ? i : 0];
      const Scalar& b = r.cv->s[rv ? i : 0];
      Scalar c;
      if (compare) {
        int cmp = is_float ? (a.f < b.f ? -1 : a.f > b.f ? 1 : 0) : (a.i < b.i ? -1 : a.i > b.i ? 1 : 0);
        c.i = op == "==" ? cmp == 0 : op == "!=" ? cmp != 0 : op == "<" ? cmp < 0 : op == "<=" ? cmp <= 0
              : op == ">" ? cmp > 0 : cmp >= 0;
      } else if (is_float) {
        double x = a.f, y = b.f, z = 0;
        if (op == "+") z = x + y;
        else if (op == "-") z = x - y;
        else if (op == "*") z = x * y;
        else if (op == "/") z = x / y;
        else z = x - y * std::trunc(x / y);
        check_float_result(s, z, loc);
        c.f = z;
      } else if (is_bool) {
        c.i = op == "&" ? (a.i & b.i) : (a.i | b.i);
      } else {
        i128 x = a.i, y = b.i, z = 0;
        if (op == "+") z = x + y;
        else if (op == "-") z = x - y;
        else if (op == "*") z = x * y;
        else if (op == "/" || op == "%") {
          if (y == 0) fail(loc, "constant division by zero");
          z = op == "/" ? x / y : x % y;
        } else if (op == "&") z = x & y;
        else if (op == "|") z = x | y;
        else z = x ^ y;
        if (s->k == K::U32 && (op == "&" || op == "|" || op == "^")) z &= 0xffffffff;
        check_int_result(s, z, loc);
        c.i = static_cast<std::int64_t>(z);
      }
      v.s.push_back(c);
    }
    return from_value(std::move(v), loc);
  }
  l = concrete(l);
  r = concrete(r);
  s = scalar_of(l.t);
  Ex x;
  x.t = concretize(types_, res);
  if (compare) {
    x.s = n > 1 ? std::string(vec_compare(op)) + "(" + l.s + ", " + r.s + ")" : "(" + l.s + " " + op + " " + r.s + ")";
    return x;
  }
  if (is_bool) {
    // Non-short-circuit logic on bools.
    std::string u = n > 1 ? "uvec" + std::to_string(n) : "uint";
    std::string b = n > 1 ? "bvec" + std::to_string(n) : "bool";
    x.s = b + "(" + u + "(" + l.s + ") " + op + " " + u + "(" + r.s + "))";
    return x;
  }
  if ((op == "/" || op == "%") && (is_int_scalar(s) || op == "%")) {
    // WGSL's results for a zero divisor and i32 minimum / -1, and float
    // remainder by truncation.
    std::string splat_l = lv ? l.s : rv ? gtype(x.t) + "(" + l.s + ")" : l.s;
    std::string splat_r = rv ? r.s : lv ? gtype(x.t) + "(" + r.s + ")" : r.s;
    // A constant divisor other than 0 and -1 needs no guard; GLSL's signed
    // remainder is not WGSL's (truncating) one, so i32 '%' always takes the helper.
    bool safe = is_int_scalar(s) && r.cv && !rv && r.cv->s[0].i != 0 &&
                (s->k == K::U32 || (r.cv->s[0].i != -1 && op == "/"));
    if (safe) {
      x.s = "(" + l.s + " " + op + " " + r.s + ")";
    } else {
      std::string h = is_float ? "fmod" : op == "/" ? "div" : "rem";
      helper(h);
      x.s = "rw_" + h + "(" + splat_l + ", " + splat_r + ")";
    }
    return x;
  }
  x.s = "(" + l.s + " " + op + " " + r.s + ")";
  return x;
}

Ex Program::member(const Expr& e) {
  Ex b = expr(*e.args[0]);
  if (b.t->k == K::Ptr && !b.ref) {
    b.ref = true;
    b.as = b.t->as;
    b.access = b.t->access;
    b.t = b.t->elem;
  }
  const std::string& name = e.name;
  if (b.t->k == K::Struct) {
    for (std::size_t i = 0; i < b.t->members.size(); ++i) {
      const Member& m = b.t->members[i];
      if (m.name != name) continue;
      Ex x = b;
      x.block = nullptr;
      x.t = m.type;
      x.s = b.block ? block_member(b.s, m, b.as) : b.s + "." + m.glsl;
      if (b.cv) {
        std::size_t at = 0;
        for (std::size_t j = 0; j < i; ++j) at += scalar_count(b.t->members[j].type);
        Value v;
        v.type = m.type;
        v.s.assign(b.cv->s.begin() + static_cast<std::ptrdiff_t>(at),
                   b.cv->s.begin() + static_cast<std::ptrdiff_t>(at + scalar_count(m.type)));
        return from_value(std::move(v), e.loc);
      }
      return x;
    }
    fail(e.loc, "no member '" + name + "' in " + b.t->key);
  }
  if (b.t->k != K::Vec) fail(e.loc, "type " + b.t->key + " has no members");
  if (name.size() > 4) fail(e.loc, "invalid swizzle '" + name + "'");
  std::vector<std::uint32_t> idx;
  int set = -1;
  for (char c : name) {
    const char* xyzw = std::strchr("xyzw", c);
    const char* rgba = std::strchr("rgba", c);
    int this_set = xyzw ? 0 : rgba ? 1 : -1;
    if (this_set < 0 || (set >= 0 && set != this_set)) fail(e.loc, "invalid swizzle '" + name + "'");
    set = this_set;
    auto k = static_cast<std::uint32_t>(xyzw ? xyzw - "xyzw" : rgba - "rgba");
    if (k >= b.t->n) fail(e.loc, "swizzle '" + name + "' out of range for " + b.t->key);
    idx.push_back(k);
  }
  if (idx.size() > 1) b = load(b);
  Ex x = b;
  x.t = idx.size() == 1 ? b.t->elem : types_.vec(b.t->elem, static_cast<std::uint32_t>(idx.size()));
  x.s = b.s + "." + name;
  if (b.cv) {
    Value v;
    v.type = x.t;
    for (auto k : idx) v.s.push_back(b.cv->s[k]);
    return from_value(std::move(v), e.loc);
  }
  return x;
}

Ex Program::index(const Expr& e) {
  Ex b = expr(*e.args[0]);
  if (b.t->k == K::Ptr && !b.ref) {
    b.ref = true;
    b.as = b.t->as;
    b.access = b.t->access;
    b.t = b.t->elem;
  }
  if (b.t->k != K::Array && b.t->k != K::Vec && b.t->k != K::Mat) fail(e.loc, "type " + b.t->key + " cannot be indexed");
  Ex i = load(expr(*e.args[1]));
  if (!is_int_scalar(i.t)) fail(e.args[1]->loc, "index must be i32 or u32");
  std::uint32_t n = b.t->n;
  const Type* el = b.t->k == K::Mat ? types_.vec(b.t->elem, b.t->rows) : b.t->elem;
  if (i.cv && n && (i.cv->s[0].i < 0 || i.cv->s[0].i >= n)) fail(e.args[1]->loc, "index out of bounds");
  if (b.cv && i.cv) {
    std::uint32_t per = scalar_count(el);
    auto at = static_cast<std::size_t>(i.cv->s[0].i) * per;
    Value v;
    v.type = el;
    v.s.assign(b.cv->s.begin() + static_cast<std::ptrdiff_t>(at), b.cv->s.begin() + static_cast<std::ptrdiff_t>(at + per));
    return from_value(std::move(v), e.loc);
  }
  i = concrete(i);
  if (b.cv && !b.ref) {
    std::string named = b.s;
    b = concrete(b);
    // A named constant array is declared with its concrete type: keep the name.
    if (named.find('(') == std::string::npos) b.s = named;
    el = b.t->k == K::Mat ? types_.vec(b.t->elem, b.t->rows) : b.t->elem;
  }
  Ex x = b;
  x.block = nullptr;
  x.cv.reset();
  x.t = el;
  if (!b.t->count.empty()) {
    x.s = b.s + "[min(uint(" + i.s + "), " + b.t->count + " - 1u)]";
  } else if (i.cv || n == 0) {
    x.s = b.s + "[" + i.s + "]";
  } else {
    x.s = b.s + "[min(uint(" + i.s + "), " + std::to_string(n - 1) + "u)]";
  }
  return x;
}

}  // namespace rw_gpu::wgsl::detail
