// Overrides: their declarations, and the specialisation constants of an entry
// point from the values a pipeline sets.
#include "wgsl/program.hpp"

#include <bit>
#include <climits>
#include <cmath>

namespace rw_gpu::wgsl::detail {

void Program::resolve_override(Global& g) {
  const Decl& d = *g.d;
  check_attrs(d.attrs, {"id"});
  const Type* t = d.type ? resolve_type(*d.type) : nullptr;
  std::optional<Value> def;
  if (d.init) {
    Ex init = load(expr(*d.init));
    // An initializer of other overrides is evaluated per pipeline.
    if (!init.cv && !override_expr(*d.init))
      fail(d.init->loc, "an override's initializer must be a const or override expression");
    init = t ? convert(init, t, d.init->loc) : concrete(init);
    t = init.t;
    def = init.cv;
    g.computed = !init.cv;
  }
  if (!t) fail(d.loc, "an override needs a type or an initializer");
  if (!is_scalar(t) || is_abstract(t)) fail(d.loc, "an override must be a bool, i32, u32 or f32");
  if (const Attr* a = find_attr(d.attrs, "id")) {
    g.override_id = const_u32(attr_arg(*a), "@id");
  } else {
    std::uint32_t id = 0;
    while (override_ids_.count(id)) ++id;
    override_ids_.insert(id);
    g.override_id = id;
  }
  if (g.override_id > 65535) fail(d.loc, "override id out of range");
  g.type = t;
  g.value = def;
  g.text = "layout(constant_id = " + spec_slot(g.override_id, d.loc) + ") const " + gtype(t) + " " + g.glsl + " = " +
           value_text(def ? *def : zero_value(t)) + ";\n";
}

// Whether an expression at module scope names only consts and overrides (and
// calls no function of the text).
bool Program::override_expr(const Expr& e) {
  int gi = find_local(e.name) ? -1 : lookup_global(e.name);
  if (e.kind == Expr::Ident) {
    if (gi < 0) return false;
    auto k = globals_[static_cast<std::size_t>(gi)].kind;
    return k == Global::Const || k == Global::Override;
  }
  if (e.kind == Expr::Call && gi >= 0 && globals_[static_cast<std::size_t>(gi)].kind == Global::Fn) return false;
  for (const ExprPtr& a : e.args)
    if (!override_expr(*a)) return false;
  return true;
}

// The value of every override an entry point uses: those the pipeline sets,
// the defaults, and the computed ones evaluated from the others.
std::map<int, Scalar> Program::override_defaults(int entry, const std::vector<std::pair<std::string, double>>& given) {
  std::map<int, Scalar> values;
  struct Restore {
    Program& p;
    const std::map<int, Scalar>* values;
    int cur;
    ~Restore() {
      p.override_values_ = values;
      p.cur_ = cur;
    }
  } restore{*this, override_values_, cur_};
  override_values_ = &values;
  for (int i : reach_from(globals_, entry)) {
    const Global& g = globals_[static_cast<std::size_t>(i)];
    if (g.kind != Global::Override) continue;
    auto it = std::find_if(given.begin(), given.end(), [&](const auto& c) { return c.first == g.name; });
    Scalar s;
    const Loc none{0, 0};
    if (it != given.end()) {
      double v = it->second;
      switch (g.type->k) {
        case K::F32:
          if (!fits_f32(v)) fail(none, "constant \"" + g.name + "\" is not a finite f32");
          s.f = to_f32(v);
          break;
        case K::I32:
          if (!(v >= -2147483648.0 && v <= 2147483647.0) || v != std::trunc(v)) fail(none, "constant \"" + g.name + "\" is not an i32");
          s.i = static_cast<std::int64_t>(v);
          break;
        case K::U32:
          if (!(v >= 0 && v <= 4294967295.0) || v != std::trunc(v)) fail(none, "constant \"" + g.name + "\" is not a u32");
          s.i = static_cast<std::int64_t>(v);
          break;
        default: s.i = v != 0; break;
      }
    } else if (g.value) {
      s = g.value->s[0];
    } else if (g.computed) {
      cur_ = i;
      Ex v = convert(load(expr(*g.d->init)), g.type, g.d->init->loc);
      if (!v.cv) fail(g.d->init->loc, "internal: override '" + g.name + "' did not evaluate");
      s = v.cv->s[0];
    } else {
      fail(none, "constant \"" + g.name + "\" has no default and is not set");
    }
    values[i] = s;
  }
  return values;
}

std::vector<SpecializationValue> Program::specialize(std::string_view entry,
                                                     const std::vector<std::pair<std::string, double>>& constants) {
  int gi = lookup_global(std::string(entry));
  if (gi < 0 || !globals_[static_cast<std::size_t>(gi)].entry) fail(Loc{0, 0}, "no entry point '" + std::string(entry) + "'");
  const Global& g = globals_[static_cast<std::size_t>(gi)];
  std::vector<int> used = reach_from(globals_, gi);
  for (const auto& [name, value] : constants) {
    int o = lookup_global(name);
    if (o < 0 || globals_[static_cast<std::size_t>(o)].kind != Global::Override || std::find(used.begin(), used.end(), o) == used.end())
      fail(Loc{0, 0}, "constant \"" + name + "\" is not overridable in the module");
  }
  std::map<int, Scalar> values = override_defaults(gi, constants);
  std::vector<SpecializationValue> out;
  for (const auto& [i, s] : values) {
    const Global& o = globals_[static_cast<std::size_t>(i)];
    std::uint32_t bits = o.type->k == K::F32 ? std::bit_cast<std::uint32_t>(static_cast<float>(s.f))
                                             : static_cast<std::uint32_t>(static_cast<std::uint64_t>(s.i));
    out.push_back({o.override_id, bits});
  }
  struct Restore {
    Program& p;
    const std::map<int, Scalar>* values;
    int cur;
    ~Restore() {
      p.override_values_ = values;
      p.cur_ = cur;
    }
  } restore{*this, override_values_, cur_};
  override_values_ = &values;
  cur_ = gi;
  for (std::size_t d = 0; d < 3; ++d) {
    if (!g.wg_expr[d]) continue;
    Ex v = load(expr(*g.wg_expr[d]));
    if (!v.cv || !is_int_scalar(v.t)) fail(g.wg_expr[d]->loc, "internal: workgroup size did not evaluate");
    std::int64_t x = v.cv->s[0].i;
    if (x < 1 || x > INT32_MAX) fail(g.wg_expr[d]->loc, "workgroup size must be at least 1 (it is " + std::to_string(x) + ")");
    out.push_back({g.wg_id[d], static_cast<std::uint32_t>(x)});
  }
  for (const Count& c : counts_) {
    if (std::find(used.begin(), used.end(), c.helper) == used.end()) continue;
    Ex v = load(expr(*c.expr));
    if (!v.cv || !is_int_scalar(v.t)) fail(c.expr->loc, "internal: array size did not evaluate");
    std::int64_t x = v.cv->s[0].i;
    if (x < 1 || x > INT32_MAX) fail(c.expr->loc, "array size must be greater than 0 (it is " + std::to_string(x) + ")");
    out.push_back({c.id, static_cast<std::uint32_t>(x)});
  }
  return out;
}

}  // namespace rw_gpu::wgsl::detail
