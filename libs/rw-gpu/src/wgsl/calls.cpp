// Calls: user functions, constructors and the built-in functions (with their
// constant evaluation).
#include "wgsl/program.hpp"

#include <climits>
#include <cmath>
#include <cstring>
#include <map>

namespace rw_gpu::wgsl::detail {

namespace {

bool is_type_name(const std::string& n) {
  static const std::set<std::string_view> names = {
      "bool", "i32", "u32", "f32", "f16", "vec2", "vec3", "vec4", "array", "atomic", "ptr",
      "mat2x2", "mat2x3", "mat2x4", "mat3x2", "mat3x3", "mat3x4", "mat4x2", "mat4x3", "mat4x4",
      "sampler", "sampler_comparison"};
  if (names.count(n)) return true;
  if (n.size() == 5 && n.rfind("vec", 0) == 0) return true;
  if (n.size() == 7 && n.rfind("mat", 0) == 0 && n[4] == 'x') return true;
  return n.rfind("texture_", 0) == 0;
}

}  // namespace

Ex Program::call(const Expr& e) {
  if (find_local(e.name)) fail(e.loc, "'" + e.name + "' is not a function");
  std::vector<Ex> args;
  auto eval_args = [&]() {
    for (const ExprPtr& a : e.args) args.push_back(expr(*a));
  };
  int gi = lookup_global(e.name);
  if (gi >= 0) {
    Global& g = globals_[static_cast<std::size_t>(gi)];
    if (g.kind == Global::Fn) {
      if (e.has_targs) fail(e.loc, "functions take no template arguments");
      eval_args();
      return user_call(gi, std::move(args), e.loc);
    }
    if (g.kind == Global::Struct || g.kind == Global::Alias) {
      const Type* t = resolve_type(e);
      eval_args();
      return construct(t, std::move(args), e.loc, nullptr);
    }
    fail(e.loc, "'" + e.name + "' is not a function");
  }
  if (is_type_name(e.name)) {
    eval_args();
    bool inferred = !e.has_targs && (e.name == "vec2" || e.name == "vec3" || e.name == "vec4" || e.name == "array" ||
                                    (e.name.size() == 6 && e.name.rfind("mat", 0) == 0));
    if (inferred) return construct(nullptr, std::move(args), e.loc, &e);
    return construct(resolve_type(e), std::move(args), e.loc, nullptr);
  }
  eval_args();
  return builtin(e, std::move(args));
}

Ex Program::user_call(int gi, std::vector<Ex> args, Loc loc) {
  use_global(gi);
  Global& g = globals_[static_cast<std::size_t>(gi)];
  // A call of the function being checked (calls through other functions
  // are found on the call graph once every body is checked).
  if (gi == cur_) fail(loc, "recursion is not allowed ('" + g.name + "')");
  if (g.entry) fail(loc, "entry points cannot be called");
  if (args.size() != g.params.size())
    fail(loc, "'" + g.name + "' takes " + std::to_string(g.params.size()) + " arguments");
  std::string s = g.glsl + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Type* want = g.params[i];
    Ex a = want->k == K::Ptr ? args[i] : convert(args[i], want, args[i].loc);
    if (want->k == K::Ptr && a.t != want) fail(args[i].loc, "expected " + want->key + ", found " + a.t->key);
    s += (i ? ", " : "") + a.s;
  }
  Ex x;
  x.t = g.type;
  x.s = s + ")";
  return x;
}

Ex Program::construct(const Type* t, std::vector<Ex> args, Loc loc, const Expr* inferred) {
  for (Ex& a : args) a = load(a);
  if (inferred) {
    const std::string& n = inferred->name;
    if (args.empty()) fail(loc, "'" + n + "' needs arguments to infer its type");
    std::vector<Ex*> ptrs;
    for (Ex& a : args) ptrs.push_back(&a);
    if (n == "array") {
      // Element type: the common type of the arguments.
      const Type* el = args[0].t;
      for (Ex& a : args)
        if (!is_abstract(a.t)) el = a.t;
      if (scalar_of(el) && is_abstract(el)) {
        bool flt = false;
        for (Ex& a : args) flt = flt || (scalar_of(a.t) && scalar_of(a.t)->k == K::AFloat);
        if (flt) el = with_scalar(types_, el, types_.afloat);
      }
      t = types_.array(el, static_cast<std::uint32_t>(args.size()));
    } else {
      const Type* s = unify(ptrs, loc);
      if (n[0] == 'v') {
        t = types_.vec(s, static_cast<std::uint32_t>(n[3] - '0'));
      } else {
        if (!is_float_scalar(s)) fail(loc, "matrices hold f32");
        t = types_.mat(s, static_cast<std::uint32_t>(n[3] - '0'), static_cast<std::uint32_t>(n[5] - '0'));
      }
    }
  }
  if (!constructible(t)) fail(loc, "type " + t->key + " cannot be constructed");
  Ex x;
  x.t = t;
  if (args.empty()) {
    if (scalar_count(t) > kMaxConstScalars) {
      x.s = zero_text(t);
      return x;
    }
    return from_value(zero_value(t), loc);
  }
  auto all_const = [&]() {
    for (Ex& a : args)
      if (!a.cv) return false;
    return true;
  };
  if (is_scalar(t)) {
    if (args.size() != 1 || !is_scalar(args[0].t)) fail(loc, "'" + t->key + "' takes one scalar");
  }
  if (is_scalar(t) || ((t->k == K::Vec || t->k == K::Mat) && args.size() == 1 && args[0].t->k == t->k &&
                       args[0].t->n == t->n && args[0].t->rows == t->rows)) {
    // Conversion (or identity).
    Ex a = args[0];
    const Type* from = scalar_of(a.t);
    const Type* to = scalar_of(t);
    if (t->k == K::Mat && !is_float_scalar(from)) fail(loc, "cannot convert " + a.t->key + " to " + t->key);
    if (a.cv) {
      Value v;
      v.type = t;
      for (Scalar c : a.cv->s) {
        Scalar o;
        bool ff = is_float_scalar(from);
        if (to->k == K::Bool) {
          o.i = ff ? c.f != 0 : c.i != 0;
        } else if (to->k == K::F32 || to->k == K::AFloat) {
          o.f = ff ? c.f : static_cast<double>(c.i);
          check_float_result(to, o.f, loc);
        } else if (ff) {
          double lo = to->k == K::I32 ? -2147483648.0 : 0.0, hi = to->k == K::I32 ? 2147483648.0 : 4294967296.0;
          double whole = std::trunc(c.f);
          o.i = whole >= hi ? static_cast<std::int64_t>(hi) - 1
                : whole <= lo ? static_cast<std::int64_t>(lo) : static_cast<std::int64_t>(whole);
        } else if (to->k == K::I32) {
          o.i = static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(c.i)));
          if (from->k == K::AInt && !fits_i32(c.i)) fail(loc, "value does not fit i32");
        } else if (to->k == K::U32) {
          o.i = static_cast<std::int64_t>(static_cast<std::uint32_t>(c.i));
          if (from->k == K::AInt && !fits_u32(c.i)) fail(loc, "value does not fit u32");
        } else {
          o = c;
        }
        v.s.push_back(o);
      }
      return from_value(std::move(v), loc);
    }
    if (is_float_scalar(from) && (to->k == K::I32 || to->k == K::U32)) {
      helper(to->k == K::I32 ? "f2i" : "f2u");
      x.s = std::string(to->k == K::I32 ? "rw_f2i(" : "rw_f2u(") + a.s + ")";
    } else {
      x.s = gtype(t) + "(" + a.s + ")";
    }
    return x;
  }
  if (t->k == K::Vec) {
    const Type* s = t->elem;
    std::uint32_t count = 0;
    for (Ex& a : args) {
      if (!(is_scalar(a.t) || a.t->k == K::Vec)) fail(a.loc, "unexpected " + a.t->key);
      a = convert(a, with_scalar(types_, a.t, s), a.loc);
      count += a.t->k == K::Vec ? a.t->n : 1;
    }
    bool splat = args.size() == 1 && is_scalar(args[0].t);
    if (!splat && count != t->n) fail(loc, t->key + " needs " + std::to_string(t->n) + " components");
    if (all_const()) {
      Value v;
      v.type = t;
      for (Ex& a : args) v.s.insert(v.s.end(), a.cv->s.begin(), a.cv->s.end());
      while (splat && v.s.size() < t->n) v.s.push_back(v.s[0]);
      return from_value(std::move(v), loc);
    }
  } else if (t->k == K::Mat) {
    const Type* col = types_.vec(t->elem, t->rows);
    bool columns = args[0].t->k == K::Vec;
    for (Ex& a : args) a = convert(a, columns ? col : t->elem, a.loc);
    if (args.size() != (columns ? t->n : t->n * t->rows)) fail(loc, t->key + " has the wrong number of arguments");
    if (all_const()) {
      Value v;
      v.type = t;
      for (Ex& a : args) v.s.insert(v.s.end(), a.cv->s.begin(), a.cv->s.end());
      return from_value(std::move(v), loc);
    }
  } else if (t->k == K::Array) {
    if (args.size() != t->n) fail(loc, t->key + " needs " + std::to_string(t->n) + " elements");
    for (Ex& a : args) a = convert(a, t->elem, a.loc);
    if (all_const()) {
      Value v;
      v.type = t;
      for (Ex& a : args) v.s.insert(v.s.end(), a.cv->s.begin(), a.cv->s.end());
      return from_value(std::move(v), loc);
    }
  } else if (t->k == K::Struct) {
    if (args.size() != t->members.size()) fail(loc, t->key + " needs " + std::to_string(t->members.size()) + " members");
    for (std::size_t i = 0; i < args.size(); ++i) args[i] = convert(args[i], t->members[i].type, args[i].loc);
    if (all_const()) {
      Value v;
      v.type = t;
      for (Ex& a : args) v.s.insert(v.s.end(), a.cv->s.begin(), a.cv->s.end());
      return from_value(std::move(v), loc);
    }
    x.t = t;
    x.s = gtype(t) + "(";
    bool first = true;
    for (int slot : t->glsl_slots) {
      x.s += first ? "" : ", ";
      first = false;
      x.s += slot < 0 ? std::string("0u") : args[static_cast<std::size_t>(slot)].s;
    }
    x.s += ")";
    return x;
  }
  t = concretize(types_, t);
  x.t = t;
  x.s = gtype(t) + "(";
  for (std::size_t i = 0; i < args.size(); ++i) x.s += (i ? ", " : "") + concrete(args[i]).s;
  x.s += ")";
  return x;
}

namespace {

// Built-ins that map one-to-one (after WGSL's overload rules) onto GLSL.
struct Builtin {
  const char* name;
  char cls;          // f float, n numeric, s signed numeric, i integer, b bool
  const char* args;  // T generic, S scalar of T, u u32
  char ret;          // T, S, b (bool scalar)
  const char* glsl;
  char shape = 'a';  // a scalar or vector, v vector, 3 vec3
};

const Builtin kBuiltins[] = {
    {"sin", 'f', "T", 'T', "sin"}, {"cos", 'f', "T", 'T', "cos"}, {"tan", 'f', "T", 'T', "tan"},
    {"asin", 'f', "T", 'T', "asin"}, {"acos", 'f', "T", 'T', "acos"}, {"atan", 'f', "T", 'T', "atan"},
    {"sinh", 'f', "T", 'T', "sinh"}, {"cosh", 'f', "T", 'T', "cosh"}, {"tanh", 'f', "T", 'T', "tanh"},
    {"asinh", 'f', "T", 'T', "asinh"}, {"acosh", 'f', "T", 'T', "acosh"}, {"atanh", 'f', "T", 'T', "atanh"},
    {"exp", 'f', "T", 'T', "exp"}, {"exp2", 'f', "T", 'T', "exp2"}, {"log", 'f', "T", 'T', "log"},
    {"log2", 'f', "T", 'T', "log2"}, {"sqrt", 'f', "T", 'T', "sqrt"}, {"inverseSqrt", 'f', "T", 'T', "inversesqrt"},
    {"floor", 'f', "T", 'T', "floor"}, {"ceil", 'f', "T", 'T', "ceil"}, {"fract", 'f', "T", 'T', "fract"},
    {"round", 'f', "T", 'T', "roundEven"}, {"trunc", 'f', "T", 'T', "trunc"}, {"degrees", 'f', "T", 'T', "degrees"},
    {"radians", 'f', "T", 'T', "radians"}, {"saturate", 'f', "T", 'T', "saturate"},
    {"dpdx", 'f', "T", 'T', "dFdx"}, {"dpdy", 'f', "T", 'T', "dFdy"}, {"fwidth", 'f', "T", 'T', "fwidth"},
    {"dpdxCoarse", 'f', "T", 'T', "dFdxCoarse"}, {"dpdyCoarse", 'f', "T", 'T', "dFdyCoarse"},
    {"fwidthCoarse", 'f', "T", 'T', "fwidthCoarse"}, {"dpdxFine", 'f', "T", 'T', "dFdxFine"},
    {"dpdyFine", 'f', "T", 'T', "dFdyFine"}, {"fwidthFine", 'f', "T", 'T', "fwidthFine"},
    {"length", 'f', "T", 'S', "length"}, {"normalize", 'f', "T", 'T', "normalize", 'v'},
    {"pow", 'f', "TT", 'T', "pow"}, {"atan2", 'f', "TT", 'T', "atan"}, {"step", 'f', "TT", 'T', "step"},
    {"distance", 'f', "TT", 'S', "distance"}, {"reflect", 'f', "TT", 'T', "reflect", 'v'},
    {"cross", 'f', "TT", 'T', "cross", '3'}, {"dot", 'n', "TT", 'S', "dot", 'v'},
    {"min", 'n', "TT", 'T', "min"}, {"max", 'n', "TT", 'T', "max"}, {"clamp", 'n', "TTT", 'T', "clamp"},
    {"mix", 'f', "TTT", 'T', "mix"}, {"mix", 'f', "TTS", 'T', "mix", 'v'},
    {"smoothstep", 'f', "TTT", 'T', "smoothstep"}, {"fma", 'f', "TTT", 'T', "fma"},
    {"faceForward", 'f', "TTT", 'T', "faceforward", 'v'}, {"refract", 'f', "TTS", 'T', "refract", 'v'},
    {"abs", 'n', "T", 'T', "abs"}, {"sign", 's', "T", 'T', "sign"},
    {"countOneBits", 'i', "T", 'T', "bitCount"}, {"reverseBits", 'i', "T", 'T', "bitfieldReverse"},
    {"firstLeadingBit", 'i', "T", 'T', "findMSB"}, {"firstTrailingBit", 'i', "T", 'T', "findLSB"},
    {"countLeadingZeros", 'i', "T", 'T', "rw_clz"}, {"countTrailingZeros", 'i', "T", 'T', "rw_ctz"},
    {"extractBits", 'i', "Tuu", 'T', "rw_extract"}, {"insertBits", 'i', "TTuu", 'T', "rw_insert"},
    {"all", 'b', "T", 'b', "all"}, {"any", 'b', "T", 'b', "any"},
};

bool class_ok(char cls, const Type* s) {
  switch (cls) {
    case 'f': return is_float_scalar(s);
    case 'n': return s->k != K::Bool;
    case 's': return s->k != K::Bool && s->k != K::U32;
    case 'i': return is_int_scalar(s);
    case 'b': return s->k == K::Bool;
  }
  return false;
}

// Constant evaluation of the element-wise built-ins.
std::optional<double> eval_float(const std::string& n, const std::vector<double>& a) {
  static const std::map<std::string, double (*)(double)> unary = {
      {"sin", [](double x) { return std::sin(x); }},     {"cos", [](double x) { return std::cos(x); }},
      {"tan", [](double x) { return std::tan(x); }},     {"asin", [](double x) { return std::asin(x); }},
      {"acos", [](double x) { return std::acos(x); }},   {"atan", [](double x) { return std::atan(x); }},
      {"exp", [](double x) { return std::exp(x); }},     {"exp2", [](double x) { return std::exp2(x); }},
      {"log", [](double x) { return std::log(x); }},     {"log2", [](double x) { return std::log2(x); }},
      {"sqrt", [](double x) { return std::sqrt(x); }},   {"inverseSqrt", [](double x) { return 1.0 / std::sqrt(x); }},
      {"floor", [](double x) { return std::floor(x); }}, {"ceil", [](double x) { return std::ceil(x); }},
      {"fract", [](double x) { return x - std::floor(x); }}, {"round", [](double x) { return std::nearbyint(x); }},
      {"trunc", [](double x) { return std::trunc(x); }}, {"abs", [](double x) { return std::fabs(x); }},
      {"degrees", [](double x) { return x * 57.295779513082322865; }},
      {"radians", [](double x) { return x * 0.017453292519943295769; }},
      {"saturate", [](double x) { return std::clamp(x, 0.0, 1.0); }},
      {"sign", [](double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }}};
  if (a.size() == 1) {
    auto it = unary.find(n);
    if (it != unary.end()) return it->second(a[0]);
  }
  if (n == "min" && a.size() == 2) return std::min(a[0], a[1]);
  if (n == "max" && a.size() == 2) return std::max(a[0], a[1]);
  if (n == "pow" && a.size() == 2) return std::pow(a[0], a[1]);
  if (n == "atan2" && a.size() == 2) return std::atan2(a[0], a[1]);
  if (n == "step" && a.size() == 2) return a[1] >= a[0] ? 1.0 : 0.0;
  if (n == "clamp" && a.size() == 3) return std::min(std::max(a[0], a[1]), a[2]);
  if (n == "mix" && a.size() == 3) return a[0] * (1 - a[2]) + a[1] * a[2];
  return std::nullopt;
}

std::optional<std::int64_t> eval_int(const std::string& n, const std::vector<std::int64_t>& a) {
  if (n == "min" && a.size() == 2) return std::min(a[0], a[1]);
  if (n == "max" && a.size() == 2) return std::max(a[0], a[1]);
  if (n == "clamp" && a.size() == 3) return std::min(std::max(a[0], a[1]), a[2]);
  if (n == "abs" && a.size() == 1 && a[0] != INT64_MIN) return a[0] < 0 ? -a[0] : a[0];
  if (n == "sign" && a.size() == 1) return a[0] > 0 ? 1 : a[0] < 0 ? -1 : 0;
  return std::nullopt;

}  // namespace
}

Ex Program::builtin(const Expr& e, std::vector<Ex> args) {
  const std::string& n = e.name;
  Loc loc = e.loc;
  for (Ex& a : args)
    if (a.t->k != K::Ptr) a = load(a);
  auto want_args = [&](std::size_t k) {
    if (args.size() != k) fail(loc, "'" + n + "' takes " + std::to_string(k) + " arguments");
  };
  auto flags = [&]() -> Flags& { return globals_[static_cast<std::size_t>(cur_)].flags; };
  if (n.rfind("texture", 0) == 0) return texture_builtin(n, args, loc);
  if (Ex r = result_builtin(n, args, loc); r.t) return r;
  if (n == "workgroupBarrier" || n == "storageBarrier" || n == "textureBarrier") {
    want_args(0);
    if (!flags().barrier) flags().barrier = loc;
    Ex x;
    x.t = types_.void_;
    x.s = n == "workgroupBarrier" ? "memoryBarrierShared(), barrier()"
          : n == "storageBarrier" ? "memoryBarrierBuffer(), barrier()" : "memoryBarrierImage(), barrier()";
    return x;
  }
  if (n == "select") {
    want_args(3);
    const Type* s = unify({&args[0], &args[1]}, loc);
    (void)s;
    if (args[0].t != args[1].t && !(is_abstract(args[0].t) && is_abstract(args[1].t)))
      fail(loc, "select needs two values of one type");
    const Type* c = args[2].t;
    bool vec_cond = c->k == K::Vec && c->elem->k == K::Bool;
    if (!(c == types_.bool_ || (vec_cond && args[0].t->k == K::Vec && args[0].t->n == c->n)))
      fail(loc, "select needs a bool condition of the values' shape");
    if (args[0].cv && args[1].cv && args[2].cv) {
      Value v = *args[0].cv;
      for (std::size_t i = 0; i < v.s.size(); ++i)
        if (args[2].cv->s[vec_cond ? i : 0].i) v.s[i] = args[1].cv->s[i];
      return from_value(std::move(v), loc);
    }
    args[0] = concrete(args[0]);
    args[1] = concrete(args[1]);
    Ex x;
    x.t = args[0].t;
    x.s = vec_cond ? "mix(" + args[0].s + ", " + args[1].s + ", " + args[2].s + ")"
                   : "(" + args[2].s + " ? " + args[1].s + " : " + args[0].s + ")";
    return x;
  }
  if (n == "bitcast") {
    want_args(1);
    if (e.targs.size() != 1) fail(loc, "bitcast takes one type argument");
    const Type* to = resolve_type(*e.targs[0]);
    Ex a = concrete(args[0]);
    const Type* fs = scalar_of(a.t);
    const Type* ts = scalar_of(to);
    bool shapes = (is_scalar(to) && is_scalar(a.t)) || (to->k == K::Vec && a.t->k == K::Vec && to->n == a.t->n);
    if (!fs || !ts || !shapes || fs->k == K::Bool || ts->k == K::Bool || to->k == K::Mat || a.t->k == K::Mat)
      fail(loc, "cannot bitcast " + a.t->key + " to " + to->key);
    Ex x;
    x.t = to;
    if (a.cv) {
      Value v;
      v.type = to;
      for (Scalar c : a.cv->s) {
        std::uint32_t bits = fs->k == K::F32 ? std::bit_cast<std::uint32_t>(static_cast<float>(c.f))
                                              : static_cast<std::uint32_t>(c.i);
        Scalar o;
        if (ts->k == K::F32) {
          o.f = static_cast<double>(std::bit_cast<float>(bits));
          if (!std::isfinite(o.f)) fail(loc, "constant bitcast gives a non-finite f32");
        } else {
          o.i = ts->k == K::I32 ? static_cast<std::int64_t>(static_cast<std::int32_t>(bits)) : static_cast<std::int64_t>(bits);
        }
        v.s.push_back(o);
      }
      return from_value(std::move(v), loc);
    }
    if (fs == ts) {
      x.s = a.s;
    } else if (fs->k == K::F32) {
      x.s = (ts->k == K::I32 ? "floatBitsToInt(" : "floatBitsToUint(") + a.s + ")";
    } else if (ts->k == K::F32) {
      x.s = (fs->k == K::I32 ? "intBitsToFloat(" : "uintBitsToFloat(") + a.s + ")";
    } else {
      x.s = gtype(to) + "(" + a.s + ")";
    }
    return x;
  }
  if (n == "arrayLength") {
    want_args(1);
    const Type* p = args[0].t;
    if (p->k != K::Ptr || p->elem->k != K::Array || p->elem->n != 0 || p->as != AS::Storage)
      fail(loc, "arrayLength needs a pointer to a runtime-sized storage array");
    Ex x;
    x.t = types_.u32;
    x.s = "uint(" + args[0].s + ".length())";
    return x;
  }
  if (n.rfind("atomic", 0) == 0) {
    if (args.empty() || args[0].t->k != K::Ptr || args[0].t->elem->k != K::Atomic ||
        (args[0].t->as != AS::Storage && args[0].t->as != AS::Workgroup))
      fail(loc, "'" + n + "' needs a pointer to an atomic");
    if (args[0].t->access != StorageAccess::ReadWrite && n != "atomicLoad") fail(loc, "atomic is not writable");
    const Type* s = args[0].t->elem->elem;
    Ex x;
    x.t = s;
    if (n == "atomicLoad") {
      want_args(1);
      x.s = "atomicOr(" + args[0].s + ", " + (s->k == K::U32 ? "0u" : "0") + ")";
      return x;
    }
    want_args(2);
    Ex v = convert(args[1], s, args[1].loc);
    static const std::map<std::string, const char*> ops = {
        {"atomicStore", "atomicExchange"}, {"atomicAdd", "atomicAdd"}, {"atomicSub", "atomicAdd"},
        {"atomicMax", "atomicMax"}, {"atomicMin", "atomicMin"}, {"atomicAnd", "atomicAnd"},
        {"atomicOr", "atomicOr"}, {"atomicXor", "atomicXor"}, {"atomicExchange", "atomicExchange"}};
    auto it = ops.find(n);
    if (it == ops.end()) unsupported(loc, "'" + n + "' is not supported");
    std::string val = n == "atomicSub" ? (s->k == K::U32 ? "(0u - " + v.s + ")" : "(-" + v.s + ")") : v.s;
    x.s = std::string(it->second) + "(" + args[0].s + ", " + val + ")";
    if (n == "atomicStore") x.t = types_.void_;
    return x;
  }
  if (n == "transpose" || n == "determinant") {
    want_args(1);
    Ex a = concrete(args[0]);
    if (a.t->k != K::Mat || (n == "determinant" && a.t->n != a.t->rows)) fail(loc, "'" + n + "' needs a (square) matrix");
    Ex x;
    x.t = n == "transpose" ? types_.mat(types_.f32, a.t->rows, a.t->n) : types_.f32;
    x.s = n + "(" + a.s + ")";
    return x;
  }
  static const std::map<std::string, std::pair<const char*, const char*>> packs = {
      {"pack4x8snorm", {"vec4<f32>", "packSnorm4x8"}},   {"pack4x8unorm", {"vec4<f32>", "packUnorm4x8"}},
      {"pack2x16snorm", {"vec2<f32>", "packSnorm2x16"}}, {"pack2x16unorm", {"vec2<f32>", "packUnorm2x16"}},
      {"pack2x16float", {"vec2<f32>", "packHalf2x16"}},  {"unpack4x8snorm", {"vec4<f32>", "unpackSnorm4x8"}},
      {"unpack4x8unorm", {"vec4<f32>", "unpackUnorm4x8"}}, {"unpack2x16snorm", {"vec2<f32>", "unpackSnorm2x16"}},
      {"unpack2x16unorm", {"vec2<f32>", "unpackUnorm2x16"}}, {"unpack2x16float", {"vec2<f32>", "unpackHalf2x16"}}};
  if (auto it = packs.find(n); it != packs.end()) {
    want_args(1);
    bool pack = n[0] == 'p';
    const Type* vt = types_.vec(types_.f32, it->second.first[3] == '4' ? 4 : 2);
    Ex a = convert(args[0], pack ? vt : types_.u32, loc);
    Ex x;
    x.t = pack ? types_.u32 : vt;
    x.s = std::string(it->second.second) + "(" + a.s + ")";
    return x;
  }
  // Table-driven built-ins.
  bool name_known = false;
  for (const Builtin& b : kBuiltins) {
    if (n != b.name) continue;
    name_known = true;
    std::size_t nargs = std::strlen(b.args);
    if (args.size() != nargs) continue;
    std::vector<Ex> a = args;
    std::vector<Ex*> generic;
    for (std::size_t i = 0; i < nargs; ++i)
      if (b.args[i] == 'T') generic.push_back(&a[i]);
    bool shape_ok = true;
    for (Ex* g : generic) shape_ok = shape_ok && (is_scalar(g->t) || g->t->k == K::Vec);
    if (!shape_ok) continue;
    const Type* T0 = generic[0]->t;
    for (Ex* g : generic) shape_ok = shape_ok && is_scalar(g->t) == is_scalar(T0) && g->t->n == T0->n;
    if (!shape_ok) continue;
    const Type* s = unify(generic, loc);
    if (!class_ok(b.cls, s)) continue;
    const Type* T = generic[0]->t;
    if (b.shape == 'v' && T->k != K::Vec) continue;
    if (b.shape == '3' && !(T->k == K::Vec && T->n == 3)) continue;
    for (std::size_t i = 0; i < nargs; ++i) {
      if (b.args[i] == 'S') a[i] = convert(a[i], s, a[i].loc);
      if (b.args[i] == 'u') a[i] = convert(a[i], types_.u32, a[i].loc);
    }
    const Type* R = b.ret == 'T' ? T : b.ret == 'S' ? s : types_.bool_;
    bool derivative = n.rfind("dp", 0) == 0 || n.rfind("fwidth", 0) == 0;
    if (derivative && !flags().derivative) flags().derivative = loc;
    // Constant evaluation, element-wise.
    bool all_const = !derivative;
    for (Ex& x : a) all_const = all_const && x.cv.has_value();
    if (all_const && (b.ret == 'T' || (b.ret == 'S' && T->k != K::Vec))) {
      Value v;
      v.type = R;
      std::uint32_t count = T->k == K::Vec ? T->n : 1;
      bool ok = true;
      for (std::uint32_t c = 0; c < count && ok; ++c) {
        if (is_float_scalar(s)) {
          std::vector<double> in;
          for (Ex& x : a) in.push_back(x.cv->s[x.cv->s.size() == 1 ? 0 : c].f);
          auto r = eval_float(n, in);
          if (!r) {
            ok = false;
            break;
          }
          double f = *r;
          check_float_result(s, f, loc);
          v.s.push_back(Scalar{0, f});
        } else {
          std::vector<std::int64_t> in;
          for (Ex& x : a) in.push_back(x.cv->s[x.cv->s.size() == 1 ? 0 : c].i);
          auto r = eval_int(n, in);
          if (!r) {
            ok = false;
            break;
          }
          v.s.push_back(Scalar{*r, 0});
        }
      }
      if (ok) return from_value(std::move(v), loc);
    }
    if (n == "all" || n == "any") {
      if (a[0].cv) {
        bool r = n == "all";
        for (const Scalar& c : a[0].cv->s) r = n == "all" ? (r && c.i) : (r || c.i);
        Value v;
        v.type = types_.bool_;
        v.s.push_back(Scalar{r ? 1 : 0, 0});
        return from_value(std::move(v), loc);
      }
      if (T->k != K::Vec) {
        Ex x = a[0];
        x.t = types_.bool_;
        return x;
      }
    }
    for (Ex& x : a) x = concrete(x);
    T = concretize(types_, T);
    s = scalar_of(T);
    R = concretize(types_, R);
    std::vector<std::string> t;
    for (Ex& x : a) t.push_back(x.s);
    Ex x;
    x.t = R;
    std::string g = b.glsl;
    if (g.rfind("rw_", 0) == 0) helper(g.substr(3));
    if (n == "saturate") {
      x.s = "clamp(" + t[0] + ", 0.0, 1.0)";
    } else if (n == "clamp") {
      x.s = "min(max(" + t[0] + ", " + t[1] + "), " + t[2] + ")";
    } else if (n == "abs" && s->k == K::U32) {
      x.s = t[0];
    } else if (n == "dot" && s->k != K::F32) {
      helper("idot");
      x.s = "rw_idot(" + t[0] + ", " + t[1] + ")";
    } else if (n == "countOneBits" || n == "firstLeadingBit" || n == "firstTrailingBit") {
      x.s = gtype(T) + "(" + g + "(" + t[0] + "))";
    } else {
      x.s = g + "(";
      for (std::size_t i = 0; i < t.size(); ++i) x.s += (i ? ", " : "") + t[i];
      x.s += ")";
    }
    return x;
  }
  if (name_known) fail(loc, "no overload of '" + n + "' takes these arguments");
  fail(loc, "unknown function '" + n + "'");
}

Ex Program::texture_builtin(const std::string& n, std::vector<Ex>& args, Loc loc) {
  if (args.empty() || (args[0].t->k != K::Texture && args[0].t->k != K::StorageTexture)) {
    if (n == "textureGather" && args.size() >= 2 && args[1].t->k == K::Texture) {
      // textureGather(component, t, s, coords...)
    } else {
      fail(loc, "'" + n + "' needs a texture");
    }
  }
  bool gather_comp = n == "textureGather" && args[0].t->k != K::Texture;
  Ex comp;
  if (gather_comp) {
    comp = args[0];
    args.erase(args.begin());
  }
  const Type* t = args[0].t;
  auto flags = [&]() -> Flags& { return globals_[static_cast<std::size_t>(cur_)].flags; };
  bool arrayed = t->dim == ViewDimension::D2Array || t->dim == ViewDimension::CubeArray;
  std::uint32_t cdim = t->dim == ViewDimension::D1 ? 1 : (t->dim == ViewDimension::D3 || t->dim == ViewDimension::Cube || t->dim == ViewDimension::CubeArray) ? 3 : 2;
  bool cube = t->dim == ViewDimension::Cube || t->dim == ViewDimension::CubeArray;
  std::string tex = args[0].s;
  Ex x;
  auto at = [&](std::size_t i) -> Ex& {
    if (i >= args.size()) fail(loc, "'" + n + "' has too few arguments");
    return args[i];
  };
  auto int_arg = [&](std::size_t i) -> std::string {
    Ex a = concrete(at(i));
    if (!is_int_scalar(a.t)) fail(a.loc, "expected i32 or u32");
    return "int(" + a.s + ")";
  };
  auto int_coords = [&](std::size_t i, std::uint32_t dims) -> std::string {
    Ex a = concrete(at(i));
    const Type* s = scalar_of(a.t);
    bool ok = s && (s->k == K::I32 || s->k == K::U32) &&
              (dims == 1 ? is_scalar(a.t) : a.t->k == K::Vec && a.t->n == dims);
    if (!ok) fail(a.loc, "texture coordinates must be " + std::to_string(dims) + " integers");
    return (dims == 1 ? std::string("int") : "ivec" + std::to_string(dims)) + "(" + a.s + ")";
  };
  auto dims_result = [&](const std::string& size_expr) {
    std::uint32_t d = t->dim == ViewDimension::D1 ? 1 : t->dim == ViewDimension::D3 ? 3 : 2;
    x.t = d == 1 ? types_.u32 : types_.vec(types_.u32, d);
    std::string sw = d == 1 ? ".x" : d == 2 ? ".xy" : ".xyz";
    if (t->dim == ViewDimension::D1) sw = "";
    if (t->dim == ViewDimension::D2 || t->dim == ViewDimension::Cube) sw = "";
    x.s = gtype(x.t) + "(" + size_expr + sw + ")";
  };
  if (n == "textureDimensions") {
    if (args.size() > 2) fail(loc, "textureDimensions takes one or two arguments");
    if (t->k == K::StorageTexture) {
      if (args.size() != 1) fail(loc, "storage textures have no levels");
      dims_result("imageSize(" + tex + ")");
    } else if (t->multisampled) {
      if (args.size() != 1) fail(loc, "multisampled textures have no levels");
      dims_result("textureSize(" + tex + ")");
    } else {
      dims_result("textureSize(" + tex + ", " + (args.size() == 2 ? int_arg(1) : std::string("0")) + ")");
    }
    return x;
  }
  if (n == "textureNumLayers" || n == "textureNumLevels" || n == "textureNumSamples") {
    if (args.size() != 1) fail(loc, "'" + n + "' takes one argument");
    x.t = types_.u32;
    if (n == "textureNumLayers") {
      if (!arrayed) fail(loc, "textureNumLayers needs an array texture");
      x.s = t->k == K::StorageTexture ? "uint(imageSize(" + tex + ").z)" : "uint(textureSize(" + tex + ", 0).z)";
    } else if (n == "textureNumLevels") {
      x.s = "uint(textureQueryLevels(" + tex + "))";
    } else {
      if (!t->multisampled) fail(loc, "textureNumSamples needs a multisampled texture");
      x.s = "uint(textureSamples(" + tex + "))";
    }
    return x;
  }
  if (n == "textureLoad") {
    std::size_t i = 1;
    std::string coords;
    if (t->k == K::StorageTexture) {
      if (t->access == StorageAccess::Write) fail(loc, "cannot load from a write-only storage texture");
      coords = arrayed ? "ivec3(" + int_coords(i, 2) + ", " + int_arg(i + 1) + ")" : int_coords(i, cdim);
      x.t = types_.vec(t->elem, 4);
      x.s = "imageLoad(" + tex + ", " + coords + ")";
      return x;
    }
    if (cube) fail(loc, "cube textures cannot be loaded");
    coords = int_coords(i++, cdim);
    if (arrayed) coords = "ivec3(" + coords + ", " + int_arg(i++) + ")";
    if (args.size() != i + 1) fail(loc, "textureLoad has the wrong number of arguments");
    std::string last = int_arg(i);
    x.t = t->depth ? types_.f32 : types_.vec(t->elem, 4);
    x.s = "texelFetch(" + tex + ", " + coords + ", " + last + ")" + (t->depth ? ".x" : "");
    return x;
  }
  if (n == "textureStore") {
    if (t->k != K::StorageTexture || t->access == StorageAccess::Read) fail(loc, "textureStore needs a writable storage texture");
    std::string coords = int_coords(1, arrayed ? 2 : cdim);
    std::size_t vi = 2;
    if (arrayed) coords = "ivec3(" + coords + ", " + int_arg(vi++) + ")";
    if (args.size() != vi + 1) fail(loc, "textureStore has the wrong number of arguments");
    Ex v = convert(args[vi], types_.vec(t->elem, 4), args[vi].loc);
    x.t = types_.void_;
    x.s = "imageStore(" + tex + ", " + coords + ", " + v.s + ")";
    return x;
  }
  // Sampling.
  if (t->k != K::Texture || t->multisampled) fail(loc, "'" + n + "' needs a sampled texture");
  bool compare = n.rfind("textureSampleCompare", 0) == 0 || n == "textureGatherCompare";
  if (args.size() < 3) fail(loc, "'" + n + "' needs a texture, a sampler and coordinates");
  K want_sampler = compare ? K::SamplerCmp : K::Sampler;
  if (args[1].t->k != want_sampler) fail(args[1].loc, std::string("expected a ") + (compare ? "sampler_comparison" : "sampler"));
  if (compare && !t->depth) fail(loc, "comparison needs a depth texture");
  if (t->elem->k != K::F32 && n != "textureGather") fail(loc, "only float textures can be sampled");
  Ex c = convert(args[2], types_.vec(types_.f32, cdim), args[2].loc);
  std::size_t i = 3;
  std::string coords = c.s;
  std::uint32_t total = cdim;
  if (arrayed) {
    coords = "vec" + std::to_string(cdim + 1) + "(" + coords + ", float(" + int_arg(i++) + "))";
    ++total;
  }
  std::string ref;
  if (compare) {
    ref = convert(at(i++), types_.f32, loc).s;
  }
  std::string shadow = compare ? "Shadow" : "";
  std::string combined = std::string(t->elem->k == K::I32 ? "i" : t->elem->k == K::U32 ? "u" : "") + "sampler" +
                         dim_suffix(t->dim) + shadow + "(" + tex + ", " + args[1].s + ")";
  auto rest_offset = [&](std::size_t pos) -> std::string {
    if (args.size() <= pos) return "";
    if (args.size() != pos + 1) fail(loc, "'" + n + "' has too many arguments");
    if (cube) fail(loc, "cube textures take no offset");
    Ex o = convert(args[pos], types_.vec(types_.i32, cdim), args[pos].loc);
    if (!o.cv) fail(args[pos].loc, "the offset must be a constant expression");
    return o.s;
  };
  bool depth_value = t->depth && !compare;
  std::string suffix = depth_value ? ".x" : "";
  x.t = t->depth ? types_.f32 : types_.vec(t->elem, 4);
  if (n == "textureSampleBaseClampToEdge") {
    if (t->dim != ViewDimension::D2 || t->depth || arrayed || args.size() != 3)
      fail(loc, "textureSampleBaseClampToEdge takes a 2D float texture, a sampler and coordinates");
    std::string half = "(vec2(0.5) / vec2(textureSize(" + tex + ", 0)))";
    x.s = "textureLod(" + combined + ", clamp(" + coords + ", " + half + ", vec2(1.0) - " + half + "), 0.0)";
    return x;
  }
  if (n == "textureSample" || n == "textureSampleBias") {
    if (!flags().derivative) flags().derivative = loc;
    std::string bias;
    if (n == "textureSampleBias") bias = ", " + convert(at(i++), types_.f32, loc).s;
    std::string off = rest_offset(i);
    x.s = (off.empty() ? "texture(" : "textureOffset(") + combined + ", " + coords + (off.empty() ? "" : ", " + off) + bias + ")" + suffix;
    return x;
  }
  if (n == "textureSampleLevel") {
    Ex lvl = load(at(i++));
    std::string level = t->depth ? "float(" + concrete(lvl).s + ")" : convert(lvl, types_.f32, loc).s;
    if (t->depth && !is_int_scalar(lvl.t)) fail(lvl.loc, "depth texture levels are integers");
    std::string off = rest_offset(i);
    x.s = (off.empty() ? "textureLod(" : "textureLodOffset(") + combined + ", " + coords + ", " + level + (off.empty() ? "" : ", " + off) + ")" + suffix;
    return x;
  }
  if (n == "textureSampleGrad") {
    const Type* gt = types_.vec(types_.f32, cdim);
    std::string dx = convert(at(i), gt, loc).s, dy = convert(at(i + 1), gt, loc).s;
    i += 2;
    std::string off = rest_offset(i);
    x.s = (off.empty() ? "textureGrad(" : "textureGradOffset(") + combined + ", " + coords + ", " + dx + ", " + dy + (off.empty() ? "" : ", " + off) + ")";
    return x;
  }
  if (n == "textureSampleCompare" || n == "textureSampleCompareLevel") {
    bool level0 = n == "textureSampleCompareLevel";
    if (!level0 && !flags().derivative) flags().derivative = loc;
    std::string off = rest_offset(i);
    std::string full = (total + 1 <= 4) ? "vec" + std::to_string(total + 1) + "(" + coords + ", " + ref + ")" : coords;
    if (total + 1 > 4) {
      // Cube arrays take the reference as an extra argument.
      x.s = std::string(level0 ? "textureGrad(" : "texture(") + combined + ", " + coords + ", " + ref + ")";
      if (level0) unsupported(loc, "textureSampleCompareLevel on cube arrays is not supported");
      return x;
    }
    if (level0) {
      std::string zero = "vec" + std::to_string(cdim) + "(0.0)";
      if (cdim == 1) zero = "0.0";
      x.s = (off.empty() ? "textureGrad(" : "textureGradOffset(") + combined + ", " + full + ", " + zero + ", " + zero + (off.empty() ? "" : ", " + off) + ")";
    } else {
      x.s = (off.empty() ? "texture(" : "textureOffset(") + combined + ", " + full + (off.empty() ? "" : ", " + off) + ")";
    }
    return x;
  }
  if (n == "textureGather" || n == "textureGatherCompare") {
    std::string off = rest_offset(i);
    std::string extra;
    if (compare) {
      extra = ", " + ref;
    } else if (gather_comp) {
      Ex cc = concrete(comp);
      if (!cc.cv || !is_int_scalar(cc.t) || cc.cv->s[0].i < 0 || cc.cv->s[0].i > 3)
        fail(loc, "the gather component must be a constant 0 to 3");
      extra = ", " + std::to_string(cc.cv->s[0].i);
    } else if (!t->depth) {
      fail(loc, "textureGather needs a component");
    }
    x.t = types_.vec(t->depth ? types_.f32 : t->elem, 4);
    if (off.empty()) {
      x.s = "textureGather(" + combined + ", " + coords + extra + ")";
    } else if (compare) {
      x.s = "textureGatherOffset(" + combined + ", " + coords + extra + ", " + off + ")";
    } else {
      x.s = "textureGatherOffset(" + combined + ", " + coords + ", " + off + extra + ")";
    }
    return x;
  }
  fail(loc, "unknown function '" + n + "'");
}

namespace {

// f32 rounded to the nearest f16 value (ties to even); none when it is out
// of f16's finite range.
std::optional<double> quantize_f16(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  int e = std::ilogb(x);
  double step = e < -14 ? std::ldexp(1.0, -24) : std::ldexp(1.0, e - 10);
  double q = std::nearbyint(x / step) * step;
  if (std::fabs(q) > 65504.0) return std::nullopt;
  return q;
}

}  // namespace

// Built-ins with result structs or with semantics GLSL spells differently:
// modf, frexp, ldexp, quantizeToF16, atomicCompareExchangeWeak,
// workgroupUniformLoad and the packed dot products. None: not one of them.
Ex Program::result_builtin(const std::string& n, std::vector<Ex>& args, Loc loc) {
  auto want_args = [&](std::size_t k) {
    if (args.size() != k) fail(loc, "'" + n + "' takes " + std::to_string(k) + " arguments");
  };
  auto float_arg = [&](Ex a) {
    a = load(a);
    if (scalar_of(a.t) && scalar_of(a.t)->k == K::AFloat) a = concrete(a);
    if (scalar_of(a.t) && scalar_of(a.t)->k == K::AInt) a = convert(a, with_scalar(types_, a.t, types_.f32), a.loc);
    if (!(is_scalar(a.t) || a.t->k == K::Vec) || scalar_of(a.t)->k != K::F32)
      fail(a.loc, "'" + n + "' needs f32 or a vector of f32");
    return a;
  };
  auto suffix = [&](const Type* t) { return t->k == K::Vec ? "vec" + std::to_string(t->n) + "_f32" : std::string("f32"); };
  Ex x;
  if (n == "modf" || n == "frexp") {
    want_args(1);
    Ex a = float_arg(args[0]);
    const Type* other = n == "modf" ? a.t : with_scalar(types_, a.t, types_.i32);
    const Type* t = result_struct("__" + n + "_result_" + suffix(a.t), {{"fract", a.t}, {n == "modf" ? "whole" : "exp", other}});
    x.t = t;
    if (a.cv) {
      Value v;
      v.type = t;
      v.s.resize(a.cv->s.size() * 2);
      for (std::size_t i = 0; i < a.cv->s.size(); ++i) {
        double f = a.cv->s[i].f;
        if (n == "modf") {
          v.s[i].f = f - std::trunc(f);
          v.s[i + a.cv->s.size()].f = std::trunc(f);
        } else {
          int e = 0;
          v.s[i].f = std::frexp(f, &e);
          v.s[i + a.cv->s.size()].i = e;
        }
      }
      return from_value(std::move(v), loc);
    }
    int gi = helper(n + suffix(a.t));
    Global& h = globals_[static_cast<std::size_t>(gi)];
    std::string sname = gtype(t), arg = gtype(a.t);
    h.deps.insert(t->global);
    h.text = sname + " rw_" + n + "(" + arg + " x) { " + sname + " r; r." + t->members[0].glsl + " = " + n + "(x, r." +
             t->members[1].glsl + "); return r; }\n";
    x.s = "rw_" + n + "(" + a.s + ")";
    return x;
  }
  if (n == "ldexp") {
    want_args(2);
    Ex m = load(args[0]);
    Ex e = load(args[1]);
    bool abstract = scalar_of(m.t) && is_abstract(m.t) && scalar_of(e.t) && scalar_of(e.t)->k == K::AInt && m.cv && e.cv;
    if (!abstract) m = float_arg(m);
    const Type* es = scalar_of(e.t);
    bool shape = (is_scalar(m.t) && is_scalar(e.t)) || (m.t->k == K::Vec && e.t->k == K::Vec && m.t->n == e.t->n);
    if (!es || !shape || (es->k != K::I32 && es->k != K::AInt)) fail(loc, "'ldexp' needs an i32 exponent of the same shape");
    if (m.cv && e.cv) {
      Value v = *m.cv;
      v.type = abstract ? with_scalar(types_, m.t, types_.afloat) : m.t;
      for (std::size_t i = 0; i < v.s.size(); ++i) {
        std::int64_t k = e.cv->s[i].i;
        double f = std::ldexp(v.s[i].f, static_cast<int>(std::clamp<std::int64_t>(k, -100000, 100000)));
        check_float_result(scalar_of(v.type), f, loc);
        v.s[i].f = f;
      }
      return from_value(std::move(v), loc);
    }
    e = convert(e, with_scalar(types_, e.t, types_.i32), e.loc);
    x.t = m.t;
    x.s = "ldexp(" + m.s + ", " + e.s + ")";
    return x;
  }
  if (n == "quantizeToF16") {
    want_args(1);
    Ex a = float_arg(args[0]);
    x.t = a.t;
    if (a.cv) {
      Value v = *a.cv;
      for (Scalar& c : v.s) {
        auto q = quantize_f16(c.f);
        if (!q) fail(loc, "constant is outside the range of f16");
        c.f = *q;
      }
      return from_value(std::move(v), loc);
    }
    helper("quantize");
    x.s = "rw_quantize(" + a.s + ")";
    return x;
  }
  if (n == "dot4U8Packed" || n == "dot4I8Packed") {
    want_args(2);
    Ex a = convert(args[0], types_.u32, args[0].loc), b = convert(args[1], types_.u32, args[1].loc);
    bool sign = n == "dot4I8Packed";
    x.t = sign ? types_.i32 : types_.u32;
    if (a.cv && b.cv) {
      std::int64_t sum = 0;
      for (int k = 0; k < 4; ++k) {
        auto byte = [&](std::int64_t w) {
          auto u = static_cast<std::uint32_t>((static_cast<std::uint64_t>(w) >> (8 * k)) & 0xffu);
          return sign ? static_cast<std::int64_t>(static_cast<std::int8_t>(static_cast<std::uint8_t>(u))) : static_cast<std::int64_t>(u);
        };
        sum += byte(a.cv->s[0].i) * byte(b.cv->s[0].i);
      }
      Value v;
      v.type = x.t;
      v.s.push_back(Scalar{sum, 0});
      return from_value(std::move(v), loc);
    }
    helper(sign ? "dot4i8" : "dot4u8");
    x.s = std::string(sign ? "rw_dot4i8(" : "rw_dot4u8(") + a.s + ", " + b.s + ")";
    return x;
  }
  if (n == "workgroupUniformLoad") {
    want_args(1);
    const Type* p = args[0].t;
    if (p->k != K::Ptr || p->as != AS::Workgroup || !constructible(p->elem))
      fail(loc, "'workgroupUniformLoad' needs a pointer to a workgroup variable of a constructible type");
    auto& f = globals_[static_cast<std::size_t>(cur_)].flags;
    if (!f.barrier) f.barrier = loc;
    helper("sync");
    std::string type = gtype(p->elem);
    int gi = helper("wul " + type);
    Global& h = globals_[static_cast<std::size_t>(gi)];
    std::string name = "rw_wul" + std::to_string(gi);
    h.text = type + " " + name + "(" + gdecl(p->elem, "v") + ") { memoryBarrierShared(); barrier(); return v; }\n";
    // The barrier before the load, the load, the barrier after it.
    x.t = p->elem;
    x.s = name + "((rw_sync(), " + args[0].s + "))";
    return x;
  }
  if (n == "atomicCompareExchangeWeak") {
    want_args(3);
    const Type* p = args[0].t;
    if (p->k != K::Ptr || p->elem->k != K::Atomic || (p->as != AS::Storage && p->as != AS::Workgroup) ||
        p->access != StorageAccess::ReadWrite)
      fail(loc, "'atomicCompareExchangeWeak' needs a pointer to a writable atomic");
    const Type* s = p->elem->elem;
    Ex cmp = convert(args[1], s, args[1].loc), v = convert(args[2], s, args[2].loc);
    std::string tag = s->k == K::I32 ? "i32" : "u32";
    const Type* t = result_struct("__atomic_compare_exchange_result_" + tag, {{"old_value", s}, {"exchanged", types_.bool_}});
    int gi = helper("acx " + tag);
    Global& h = globals_[static_cast<std::size_t>(gi)];
    std::string sname = gtype(t), sc = scalar_glsl(s), tmp = "rw_cmp_" + tag;
    h.deps.insert(t->global);
    h.text = sc + " " + tmp + ";\n" + sname + " rw_acx_" + tag + "(" + sc + " old) { return " + sname + "(old, old == " + tmp + "); }\n";
    if (v.s.find(tmp) != std::string::npos)
      unsupported(args[2].loc, "a nested atomicCompareExchangeWeak in the new value is not supported");
    // The comparison value is evaluated once, into a per-invocation temporary.
    x.t = t;
    x.s = "(" + tmp + " = " + cmp.s + ", rw_acx_" + tag + "(atomicCompSwap(" + args[0].s + ", " + tmp + ", " + v.s + ")))";
    return x;
  }
  return x;
}

}  // namespace rw_gpu::wgsl::detail
