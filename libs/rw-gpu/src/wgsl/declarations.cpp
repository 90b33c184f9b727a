// Module-scope declarations: collecting and resolving them (structs and their
// layout, aliases, consts, variables, function signatures and bodies), type
// expressions and their GLSL spelling, and the uniform address space's layout rules.
#include "wgsl/program.hpp"

#include <climits>
#include <set>

namespace rw_gpu::wgsl::detail {

int Program::lookup_global(const std::string& name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? -1 : it->second;
}

int Program::use_global(int gi) {
  resolve(gi);
  if (cur_ >= 0 && cur_ != gi) globals_[static_cast<std::size_t>(cur_)].deps.insert(gi);
  return gi;
}

// Helpers are globals of their own kind so that an entry point takes only
// those its functions use.
int Program::helper(const std::string& key) {
  auto it = helper_ids_.find(key);
  int gi;
  if (it != helper_ids_.end()) {
    gi = it->second;
  } else {
    // References into the list must stay valid.
    if (globals_.size() == globals_.capacity()) unsupported(Loc{0, 0}, "too many helper functions");
    Global g;
    g.kind = Global::Helper;
    g.name = key;
    g.state = 2;
    g.text = helper_text(key);
    globals_.push_back(std::move(g));
    gi = static_cast<int>(globals_.size()) - 1;
    helper_ids_[key] = gi;
  }
  if (cur_ >= 0) globals_[static_cast<std::size_t>(cur_)].deps.insert(gi);
  return gi;
}

// The predeclared result structs of modf, frexp and
// atomicCompareExchangeWeak: a GLSL struct among the helpers.
const Type* Program::result_struct(const std::string& name, std::vector<std::pair<std::string, const Type*>> members) {
  int gi = helper("struct " + name);
  Global& g = globals_[static_cast<std::size_t>(gi)];
  if (g.type) return g.type;
  Type* t = types_.new_struct(name);
  t->global = gi;
  g.glsl = "rw_" + name.substr(2);
  g.text = "struct " + g.glsl + " {\n";
  std::uint32_t offset = 0, align = 1;
  for (auto& [member, type] : members) {
    Member m;
    m.name = member;
    m.glsl = safe_name(member);
    m.type = type;
    m.align = align_of(type);
    m.size = size_of(type);
    m.offset = offset = round_up(m.align, offset);
    offset += m.size;
    align = std::max(align, m.align);
    t->glsl_slots.push_back(static_cast<int>(t->members.size()));
    t->members.push_back(std::move(m));
    g.text += "  " + gdecl(type, safe_name(member)) + ";\n";
  }
  g.text += "};\n";
  t->struct_align = align;
  t->struct_size = round_up(align, offset);
  g.type = t;
  return t;
}

void Program::declare(const std::string& name, Local l, Loc loc) {
  if (name == "_") fail(loc, "'_' cannot be declared");
  auto& scope = scopes_.back();
  if (scope.count(name)) fail(loc, "redeclaration of '" + name + "'");
  if (l.glsl.empty()) l.glsl = safe_name(name);
  scope.emplace(name, std::move(l));
}

const Local* Program::find_local(const std::string& name) const {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    auto f = it->find(name);
    if (f != it->end()) return &f->second;
  }
  return nullptr;
}

void Program::collect() {
  // Room for every declaration and every helper, so that references into
  // the list stay valid while helpers are added.
  globals_.reserve(module_.decls.size() + 256);
  for (const Decl& d : module_.decls) {
    Global g;
    g.d = &d;
    g.name = d.name;
    switch (d.kind) {
      case Decl::Struct: g.kind = Global::Struct; break;
      case Decl::Alias: g.kind = Global::Alias; break;
      case Decl::Const: g.kind = Global::Const; break;
      case Decl::Override: g.kind = Global::Override; break;
      case Decl::Var: g.kind = Global::Var; break;
      case Decl::Fn: g.kind = Global::Fn; break;
      case Decl::ConstAssert: g.kind = Global::Const; break;
    }
    if (d.kind != Decl::ConstAssert) {
      if (d.name == "_") fail(d.loc, "'_' cannot be declared");
      if (by_name_.count(d.name)) fail(d.loc, "redeclaration of '" + d.name + "'");
      by_name_[d.name] = static_cast<int>(globals_.size());
    }
    g.glsl = safe_name(d.name.empty() ? std::string("a") : d.name);
    globals_.push_back(std::move(g));
  }
}

const Attr* find_attr(const std::vector<Attr>& attrs, std::string_view name) {
  const Attr* found = nullptr;
  for (const Attr& a : attrs) {
    if (a.name == name) {
      if (found) fail(a.loc, "duplicate attribute '@" + a.name + "'");
      found = &a;
    }
  }
  return found;
}

void check_attrs(const std::vector<Attr>& attrs, std::initializer_list<std::string_view> allowed) {
  for (const Attr& a : attrs) {
    bool ok = false;
    for (auto n : allowed) ok = ok || a.name == n;
    if (!ok) fail(a.loc, "attribute '@" + a.name + "' is not allowed here");
    if (a.name != "diagnostic") (void)find_attr(attrs, a.name);
  }
}

const Expr& attr_arg(const Attr& a) {
  if (a.args.size() != 1) fail(a.loc, "attribute '@" + a.name + "' takes one value");
  return *a.args[0];
}

std::string attr_word(const Attr& a, std::size_t i) {
  if (i >= a.args.size() || a.args[i]->kind != Expr::Ident || a.args[i]->has_targs)
    fail(a.loc, "attribute '@" + a.name + "' expects a name");
  return a.args[i]->name;
}

void Program::resolve(int gi) {
  Global& g = globals_[static_cast<std::size_t>(gi)];
  if (g.state == 2) return;
  if (g.state == 1) fail(g.d->loc, "'" + g.name + "' depends on itself");
  if (stack_low()) fail(g.d->loc, "declarations nested too deep");
  g.state = 1;
  int saved_cur = cur_;
  auto saved_scopes = std::move(scopes_);
  scopes_.clear();
  const Type* saved_ret = ret_;
  cur_ = gi;
  const Decl& d = *g.d;
  switch (g.kind) {
    case Global::Struct: resolve_struct(g); break;
    case Global::Alias:
      check_attrs(d.attrs, {});
      g.type = resolve_type(*d.type);
      break;
    case Global::Const: {
      check_attrs(d.attrs, {});
      if (d.kind == Decl::ConstAssert) {
        Ex c = expr(*d.init);
        if (c.t != types_.bool_ || !c.cv) fail(d.init->loc, "const_assert needs a constant bool");
        if (c.cv->s[0].i == 0) fail(d.loc, "const assertion failed");
        break;
      }
      Ex init = expr(*d.init);
      if (!init.cv) fail(d.init->loc, "the initializer of a const must be a constant expression");
      if (d.type) init = convert(init, resolve_type(*d.type), d.init->loc);
      if (!constructible(init.t)) fail(d.loc, "a const must have a constructible type");
      g.type = init.t;
      g.value = init.cv;
      break;
    }
    case Global::Override: resolve_override(g); break;
    case Global::Var: resolve_var(g); break;
    case Global::Fn: resolve_fn_signature(g); break;
    case Global::Helper: break;
  }
  cur_ = saved_cur;
  scopes_ = std::move(saved_scopes);
  ret_ = saved_ret;
  g.state = 2;
}

void Program::resolve_struct(Global& g) {
  const Decl& d = *g.d;
  check_attrs(d.attrs, {});
  Type* t = types_.new_struct(d.name);
  t->global = static_cast<int>(&g - globals_.data());
  if (d.members.empty()) fail(d.loc, "a struct needs at least one member");
  std::uint32_t offset = 0, align = 1;
  std::set<std::string> names;
  std::string text = "struct " + g.glsl + " {\n";
  std::uint32_t natural = 0;  // where GLSL's own rules put the next member
  int pads = 0;
  for (std::size_t i = 0; i < d.members.size(); ++i) {
    const Param& p = d.members[i];
    check_attrs(p.attrs, {"align", "size", "location", "builtin", "interpolate", "invariant"});
    if (!names.insert(p.name).second) fail(p.loc, "duplicate member '" + p.name + "'");
    Member m;
    m.name = p.name;
    m.glsl = safe_name(p.name);
    m.loc = p.loc;
    m.type = resolve_type(*p.type);
    bool last = i + 1 == d.members.size();
    if (!m.type->count.empty()) fail(p.loc, "override-sized arrays can only be workgroup variables");
    if (m.type->k == K::Array && m.type->n == 0 && !last)
      fail(p.loc, "a runtime-sized array may only be the last member");
    if (!constructible(m.type) && m.type->k != K::Atomic && !(m.type->k == K::Array && (m.type->n == 0 || m.type->elem->k == K::Atomic)) &&
        m.type->k != K::Struct)
      fail(p.loc, "type " + m.type->key + " cannot be a struct member");
    m.align = align_of(m.type);
    m.size = m.type->k == K::Array && m.type->n == 0 ? 0 : size_of(m.type);
    if (const Attr* a = find_attr(p.attrs, "align")) {
      std::uint32_t v = a->args.size() == 1 ? const_u32(*a->args[0], "@align") : 0;
      if (v == 0 || (v & (v - 1)) != 0) fail(a->loc, "@align must be a power of two");
      if (v % m.align) unsupported(a->loc, "@align below the type's alignment");
      m.align = v;
    }
    if (const Attr* a = find_attr(p.attrs, "size")) {
      std::uint32_t v = a->args.size() == 1 ? const_u32(*a->args[0], "@size") : 0;
      if (v < m.size) fail(a->loc, "@size is smaller than the member's type");
      m.size = v;
    }
    if (const Attr* a = find_attr(p.attrs, "location")) m.location = location_value(*a);
    if (const Attr* a = find_attr(p.attrs, "builtin")) m.builtin = attr_word(*a, 0);
    if (const Attr* a = find_attr(p.attrs, "interpolate")) m.interpolate = attr_word(*a, 0) + (a->args.size() > 1 ? "," + attr_word(*a, 1) : "");
    m.invariant = find_attr(p.attrs, "invariant") != nullptr;
    offset = round_up(m.align, offset);
    if (static_cast<std::uint64_t>(offset) + m.size > kMaxTypeBytes) fail(p.loc, "struct too large");
    m.offset = offset;
    // Pad so that GLSL places the member where WGSL does.
    std::uint32_t glsl_at = round_up(align_of(m.type), natural);
    while (glsl_at < m.offset) {
      t->glsl_slots.push_back(-1);
      text += "  uint rw_pad" + std::to_string(pads++) + ";\n";
      natural += 4;
      glsl_at = round_up(align_of(m.type), natural);
    }
    text += "  " + gdecl(m.type, m.glsl) + ";\n";
    t->glsl_slots.push_back(static_cast<int>(i));
    natural = m.offset + (m.type->k == K::Array && m.type->n == 0 ? 0 : size_of(m.type));
    offset += m.size;
    align = std::max(align, m.align);
    t->members.push_back(std::move(m));
  }
  t->struct_align = align;
  t->struct_size = round_up(align, offset);
  std::uint32_t glsl_size = round_up(align, natural);
  bool runtime_tail = t->members.back().type->k == K::Array && t->members.back().type->n == 0;
  while (!runtime_tail && glsl_size < t->struct_size) {
    t->glsl_slots.push_back(-1);
    text += "  uint rw_pad" + std::to_string(pads++) + ";\n";
    natural += 4;
    glsl_size = round_up(align, natural);
  }
  text += "};\n";
  // A struct ending in a runtime-sized array only ever describes a storage
  // buffer, whose block lists the members itself.
  if (!runtime_tail) g.text = std::move(text);
  g.type = t;
}

std::uint32_t Program::const_u32(const Expr& e, const char* what) {
  Ex v = expr(e);
  if (!v.cv || !v.t || !is_int_scalar(v.t)) fail(e.loc, std::string(what) + " needs a constant integer");
  std::int64_t x = v.cv->s[0].i;
  if (x < 0 || x > INT32_MAX) fail(e.loc, std::string(what) + " is out of range");
  return static_cast<std::uint32_t>(x);
}

int Program::location_value(const Attr& a) {
  std::uint32_t v = const_u32(attr_arg(a), "@location");
  if (v > 255) fail(a.loc, "location out of range");
  return static_cast<int>(v);
}

const Type* Program::resolve_type(const Expr& e) {
  if (e.kind != Expr::Ident && e.kind != Expr::Call) fail(e.loc, "expected a type");
  if (++depth_ > kMaxDepth || stack_low()) fail(e.loc, "type nesting too deep");
  struct Guard {
    int& d;
    ~Guard() { --d; }
  } guard{depth_};
  if (!find_local(e.name)) {
    int gi = lookup_global(e.name);
    if (gi >= 0) {
      Global& g = globals_[static_cast<std::size_t>(use_global(gi))];
      if (g.kind != Global::Struct && g.kind != Global::Alias) fail(e.loc, "'" + e.name + "' is not a type");
      if (e.has_targs) fail(e.loc, "'" + e.name + "' takes no template arguments");
      return g.type;
    }
  }
  const Type* t = predeclared_type(e);
  if (!t) fail(e.loc, "unknown type '" + e.name + "'");
  return t;
}

AS address_space(const std::string& w, Loc loc) {
  if (w == "function") return AS::Function;
  if (w == "private") return AS::Private;
  if (w == "workgroup") return AS::Workgroup;
  if (w == "uniform") return AS::Uniform;
  if (w == "storage") return AS::Storage;
  fail(loc, "unknown address space '" + w + "'");
}

StorageAccess access_mode(const std::string& w, Loc loc) {
  if (w == "read") return StorageAccess::Read;
  if (w == "write") return StorageAccess::Write;
  if (w == "read_write") return StorageAccess::ReadWrite;
  fail(loc, "unknown access mode '" + w + "'");
}

const std::string& word(const Expr& e) {
  if (e.kind != Expr::Ident || e.has_targs) fail(e.loc, "expected a name");
  return e.name;
}

const Type* Program::predeclared_type(const Expr& e) {
  const std::string& n = e.name;
  auto nargs = [&](std::size_t want) {
    if (e.targs.size() != want) fail(e.loc, "'" + n + "' takes " + std::to_string(want) + " template arguments");
  };
  auto none = [&]() {
    if (e.has_targs) fail(e.loc, "'" + n + "' takes no template arguments");
  };
  if (n == "bool") return none(), types_.bool_;
  if (n == "i32") return none(), types_.i32;
  if (n == "u32") return none(), types_.u32;
  if (n == "f32") return none(), types_.f32;
  if (n == "f16") unsupported(e.loc, "f16 is not supported");
  auto elem_of = [&](const Expr& a) {
    const Type* s = resolve_type(a);
    if (!is_scalar(s) || is_abstract(s)) fail(a.loc, "expected a scalar type");
    return s;
  };
  if (n.size() == 4 && n.rfind("vec", 0) == 0 && n[3] >= '2' && n[3] <= '4') {
    nargs(1);
    return types_.vec(elem_of(*e.targs[0]), static_cast<std::uint32_t>(n[3] - '0'));
  }
  if (n.size() == 5 && n.rfind("vec", 0) == 0 && n[3] >= '2' && n[3] <= '4') {
    none();
    const Type* s = n[4] == 'f' ? types_.f32 : n[4] == 'i' ? types_.i32 : n[4] == 'u' ? types_.u32 : nullptr;
    if (n[4] == 'h') unsupported(e.loc, "f16 is not supported");
    if (s) return types_.vec(s, static_cast<std::uint32_t>(n[3] - '0'));
  }
  if ((n.size() == 6 || n.size() == 7) && n.rfind("mat", 0) == 0 && n[4] == 'x' && n[3] >= '2' && n[3] <= '4' &&
      n[5] >= '2' && n[5] <= '4') {
    auto c = static_cast<std::uint32_t>(n[3] - '0'), r = static_cast<std::uint32_t>(n[5] - '0');
    if (n.size() == 6) {
      nargs(1);
      const Type* s = elem_of(*e.targs[0]);
      if (s->k != K::F32) fail(e.loc, "matrices hold f32");
      return types_.mat(s, c, r);
    }
    none();
    if (n[6] == 'h') unsupported(e.loc, "f16 is not supported");
    if (n[6] == 'f') return types_.mat(types_.f32, c, r);
  }
  if (n == "array") {
    if (e.targs.empty() || e.targs.size() > 2) fail(e.loc, "'array' takes one or two template arguments");
    const Type* el = resolve_type(*e.targs[0]);
    if (el->k == K::Array && el->n == 0) fail(e.loc, "array elements cannot be runtime-sized arrays");
    if (!(constructible(el) || el->k == K::Atomic || el->k == K::Struct || el->k == K::Array))
      fail(e.loc, "type " + el->key + " cannot be an array element");
    if (!el->count.empty())
      fail(e.loc, "array elements need a size fixed when the shader is created");
    std::uint32_t count = 0;
    if (e.targs.size() == 2) {
      Ex c = load(expr(*e.targs[1]));
      if (!c.cv && override_expr(*e.targs[1]) && is_int_scalar(c.t)) {
        // Sized by overrides: only a workgroup variable can hold it. Arrays
        // sized by the same override are one type.
        const Expr& ce = *e.targs[1];
        std::string tag = ce.kind == Expr::Ident ? ce.name : std::to_string(ce.loc.line) + ":" + std::to_string(ce.loc.col);
        std::string key = "array<" + el->key + ", " + tag + ">";
        Type t;
        t.k = K::Array;
        t.elem = el;
        t.key = key;
        const Type* at = types_.intern(std::move(t));
        int gi = helper("count " + key);
        if (at->count.empty()) {
          std::uint32_t id = next_hidden_id_++;
          const_cast<Type*>(at)->count = "rw_count" + std::to_string(id);
          globals_[static_cast<std::size_t>(gi)].text =
              "layout(constant_id = " + spec_slot(id, ce.loc) + ") const uint " + at->count + " = 1u;\n";
          counts_.push_back({&ce, id, gi});
        }
        return at;
      }
      if (!c.cv || !is_int_scalar(c.t)) fail(e.targs[1]->loc, "array size must be a constant integer");
      if (c.cv->s[0].i <= 0) fail(e.targs[1]->loc, "array size must be greater than 0");
      if (static_cast<std::uint64_t>(c.cv->s[0].i) * round_up(align_of(el), size_of(el)) > kMaxTypeBytes)
        fail(e.targs[1]->loc, "array too large");
      count = static_cast<std::uint32_t>(c.cv->s[0].i);
    }
    return types_.array(el, count);
  }
  if (n == "atomic") {
    nargs(1);
    const Type* s = resolve_type(*e.targs[0]);
    if (s->k != K::I32 && s->k != K::U32) fail(e.loc, "atomics hold i32 or u32");
    Type t;
    t.k = K::Atomic;
    t.elem = s;
    t.key = "atomic<" + s->key + ">";
    return types_.intern(std::move(t));
  }
  if (n == "ptr") {
    if (e.targs.size() < 2 || e.targs.size() > 3) fail(e.loc, "'ptr' takes two or three template arguments");
    AS as = address_space(word(*e.targs[0]), e.targs[0]->loc);
    const Type* p = resolve_type(*e.targs[1]);
    StorageAccess acc = as == AS::Uniform ? StorageAccess::Read : StorageAccess::ReadWrite;
    if (as == AS::Storage) acc = StorageAccess::Read;
    if (e.targs.size() == 3) {
      if (as != AS::Storage) fail(e.targs[2]->loc, "only storage pointers take an access mode");
      acc = access_mode(word(*e.targs[2]), e.targs[2]->loc);
    }
    return types_.ptr(as, p, acc);
  }
  if (n == "sampler" || n == "sampler_comparison") {
    none();
    Type t;
    t.k = n == "sampler" ? K::Sampler : K::SamplerCmp;
    t.key = n;
    return types_.intern(std::move(t));
  }
  static const std::pair<const char*, ViewDimension> kDims[] = {
      {"1d", ViewDimension::D1}, {"2d", ViewDimension::D2}, {"2d_array", ViewDimension::D2Array},
      {"3d", ViewDimension::D3}, {"cube", ViewDimension::Cube}, {"cube_array", ViewDimension::CubeArray}};
  auto dim_of = [&](std::string_view suffix, ViewDimension& out) {
    for (auto& [s, d] : kDims)
      if (suffix == s) {
        out = d;
        return true;
      }
    return false;
  };
  Type t;
  t.k = K::Texture;
  if (n.rfind("texture_depth_", 0) == 0) {
    none();
    std::string_view rest = std::string_view(n).substr(14);
    t.depth = true;
    t.elem = types_.f32;
    if (rest == "multisampled_2d") {
      t.multisampled = true;
      t.dim = ViewDimension::D2;
    } else if (!dim_of(rest, t.dim) || t.dim == ViewDimension::D1 || t.dim == ViewDimension::D3) {
      return nullptr;
    }
    t.key = n;
    return types_.intern(std::move(t));
  }
  if (n.rfind("texture_storage_", 0) == 0) {
    if (!dim_of(std::string_view(n).substr(16), t.dim) || t.dim == ViewDimension::Cube ||
        t.dim == ViewDimension::CubeArray)
      return nullptr;
    nargs(2);
    t.k = K::StorageTexture;
    t.format = word(*e.targs[0]);
    if (t.format == "bgra8unorm")
      fail(e.targs[0]->loc, "storage texel format 'bgra8unorm' needs the bgra8unorm-storage feature, which the device layer does not offer");
    const TexelFormat* f = find_format(t.format);
    if (!f) unsupported(e.targs[0]->loc, "texel format '" + t.format + "' is not supported");
    t.elem = f->channel == K::F32 ? types_.f32 : f->channel == K::I32 ? types_.i32 : types_.u32;
    t.access = access_mode(word(*e.targs[1]), e.targs[1]->loc);
    t.key = n + "<" + t.format + ", " + word(*e.targs[1]) + ">";
    return types_.intern(std::move(t));
  }
  if (n.rfind("texture_", 0) == 0) {
    std::string_view rest = std::string_view(n).substr(8);
    if (rest == "multisampled_2d") {
      t.multisampled = true;
      t.dim = ViewDimension::D2;
    } else if (!dim_of(rest, t.dim)) {
      return nullptr;
    }
    nargs(1);
    t.elem = resolve_type(*e.targs[0]);
    if (t.elem->k != K::F32 && t.elem->k != K::I32 && t.elem->k != K::U32)
      fail(e.targs[0]->loc, "textures sample f32, i32 or u32");
    t.key = n + "<" + t.elem->key + ">";
    return types_.intern(std::move(t));
  }
  return nullptr;
}

std::string Program::gtype(const Type* t) {
  switch (t->k) {
    case K::Void: return "void";
    case K::Vec: return vec_prefix(t->elem) + std::to_string(t->n);
    case K::Mat: return "mat" + std::to_string(t->n) + "x" + std::to_string(t->rows);
    case K::Array: {
      const Type* base = t;
      std::string dims;
      while (base->k == K::Array) {
        dims += "[" + (base->n ? std::to_string(base->n) : base->count) + "]";
        base = base->elem;
      }
      return gtype(base) + dims;
    }
    case K::Struct: {
      use_global(t->global);
      return globals_[static_cast<std::size_t>(t->global)].glsl;
    }
    case K::Atomic: return scalar_glsl(t->elem);
    case K::Sampler: return "sampler";
    case K::SamplerCmp: return "samplerShadow";
    case K::Texture: {
      std::string p = t->elem->k == K::I32 ? "i" : t->elem->k == K::U32 ? "u" : "";
      return p + "texture" + (t->multisampled ? std::string("2DMS") : dim_suffix(t->dim));
    }
    case K::StorageTexture: {
      std::string p = t->elem->k == K::I32 ? "i" : t->elem->k == K::U32 ? "u" : "";
      return p + "image" + dim_suffix(t->dim);
    }
    case K::Ptr: return gtype(t->elem);
    default: return scalar_glsl(t);
  }
}

// "T name" with GLSL's array syntax.
std::string Program::gdecl(const Type* t, const std::string& name) {
  if (t->k != K::Array) return gtype(t) + " " + name;
  std::string full = gtype(t);
  std::size_t b = full.find('[');
  return full.substr(0, b) + " " + name + full.substr(b);
}

bool split_matrix(const Type* t, AS as) { return as == AS::Uniform && t->k == K::Mat && t->rows == 2; }

std::string split_columns(const Type* t, const std::string& name, const std::string& prefix) {
  std::string out = "mat" + std::to_string(t->n) + "x2(";
  for (std::uint32_t c = 0; c < t->n; ++c) out += (c ? ", " : "") + prefix + std::to_string(c) + "_" + name;
  return out + ")";
}

// The text that reads a member of a buffer block.
std::string Program::block_member(const std::string& base, const Member& m, AS as) {
  if (split_matrix(m.type, as)) return split_columns(m.type, m.glsl, base + ".rw_c");
  return base + "." + m.glsl;
}

// WGSL's extra rules for the uniform address space; two-row matrices are
// split into columns where they are a block member of their own (depth 0
// or 1), which covers the variable itself and its struct's members.
void Program::check_uniform_layout(const Type* t, Loc loc, int depth) {
  if (t->k == K::Mat && t->rows == 2 && depth > 1)
    unsupported(loc, "two-row matrices nested in uniform structs or arrays are not supported");
  if (t->k == K::Array) {
    if (t->n == 0) fail(loc, "runtime-sized arrays cannot be in the uniform address space");
    if (round_up(align_of(t->elem), size_of(t->elem)) % 16)
      fail(loc, "uniform array elements must be 16-byte aligned (stride " +
                    std::to_string(round_up(align_of(t->elem), size_of(t->elem))) + ")");
    check_uniform_layout(t->elem, loc, 2);
  }
  if (t->k == K::Struct) {
    for (std::size_t i = 0; i < t->members.size(); ++i) {
      const Member& m = t->members[i];
      if ((m.type->k == K::Struct || m.type->k == K::Array) && m.offset % 16)
        fail(m.loc, "uniform member '" + m.name + "' must be at a multiple of 16 (offset " + std::to_string(m.offset) + ")");
      if (m.type->k == K::Struct && i + 1 < t->members.size() &&
          t->members[i + 1].offset - m.offset < round_up(16, size_of(m.type)))
        fail(t->members[i + 1].loc, "uniform member after a struct must start at a multiple of 16");
      check_uniform_layout(m.type, m.loc, depth + 1);
    }
  }
  if (t->k == K::Atomic) fail(loc, "atomics cannot be in the uniform address space");
}


void Program::resolve_var(Global& g) {
  const Decl& d = *g.d;
  check_attrs(d.attrs, {"group", "binding"});
  AS as = AS::None;
  StorageAccess access = StorageAccess::ReadWrite;
  if (!d.var_targs.empty()) {
    as = address_space(word(*d.var_targs[0]), d.var_targs[0]->loc);
    if (d.var_targs.size() > 2) fail(d.loc, "too many template arguments");
    if (as == AS::Uniform) access = StorageAccess::Read;
    if (as == AS::Storage) access = StorageAccess::Read;
    if (d.var_targs.size() == 2) {
      if (as != AS::Storage) fail(d.var_targs[1]->loc, "only storage variables take an access mode");
      access = access_mode(word(*d.var_targs[1]), d.var_targs[1]->loc);
      if (access == StorageAccess::Write) fail(d.var_targs[1]->loc, "storage buffers cannot be write-only");
    }
    if (as == AS::Function) fail(d.loc, "module-scope variables cannot be in the function address space");
  }
  if (!d.type) fail(d.loc, "module-scope variables need a type");
  const Type* t = resolve_type(*d.type);
  bool handle = t->k == K::Texture || t->k == K::StorageTexture || t->k == K::Sampler || t->k == K::SamplerCmp;
  if (handle) {
    if (as != AS::None) fail(d.loc, "textures and samplers take no address space");
    as = AS::Handle;
    access = t->k == K::StorageTexture ? t->access : StorageAccess::Read;
  } else if (as == AS::None) {
    fail(d.loc, "module-scope variables need an address space");
  }
  if (!t->count.empty() && as != AS::Workgroup) fail(d.loc, "override-sized arrays can only be workgroup variables");
  g.type = t;
  g.as = as;
  g.access = access;
  const Attr* ga = find_attr(d.attrs, "group");
  const Attr* ba = find_attr(d.attrs, "binding");
  bool resource = as == AS::Uniform || as == AS::Storage || as == AS::Handle;
  if (resource != (ga && ba) || (ga && !ba) || (!ga && ba))
    fail(d.loc, resource ? "resource variables need @group and @binding" : "only resources take @group and @binding");
  if (resource) {
    g.group = static_cast<int>(const_u32(attr_arg(*ga), "@group"));
    g.binding = static_cast<int>(const_u32(attr_arg(*ba), "@binding"));
  }
  if (d.init && as != AS::Private) fail(d.init->loc, "only private variables take an initializer");
  std::string layout = "layout(set = " + std::to_string(g.group) + ", binding = " + std::to_string(g.binding);
  switch (as) {
    case AS::Private: {
      if (!constructible(t)) fail(d.loc, "a private variable cannot hold " + t->key);
      std::string init = zero_text(t);
      if (d.init) {
        Ex e = expr(*d.init);
        if (!e.cv) unsupported(d.init->loc, "private initializers must be constant expressions here");
        init = convert(e, t, d.init->loc).s;
      }
      g.text = gdecl(t, g.glsl) + " = " + init + ";\n";
      break;
    }
    case AS::Workgroup:
      if (t->k == K::Array && t->n == 0 && t->count.empty()) fail(d.loc, "workgroup arrays need a fixed size");
      g.text = "shared " + gdecl(t, g.glsl) + ";\n";
      break;
    case AS::Uniform: case AS::Storage: {
      if (!host_shareable(t)) fail(d.loc, "type " + t->key + " is not host-shareable");
      if (as == AS::Uniform) {
        if (!constructible(t)) fail(d.loc, "uniform buffers hold constructible types");
        check_uniform_layout(t, d.loc);
      }
      if (t->k == K::Atomic || (t->k == K::Struct && [&] {
            for (const Member& m : t->members)
              if (m.type->k == K::Atomic) return true;
            return false;
          }()) ) {
        if (access != StorageAccess::ReadWrite) fail(d.loc, "atomics need read_write access");
      }
      std::string head = layout + (as == AS::Uniform ? ", std140) uniform " : ", std430) ") +
                         (as == AS::Storage ? std::string(access == StorageAccess::Read ? "readonly buffer " : "buffer ") : "") +
                         "rw_block_" + g.glsl + " {\n";
      if (t->k == K::Struct) {
        for (const Member& m : t->members) {
          if (split_matrix(m.type, as)) {
            for (std::uint32_t c = 0; c < m.type->n; ++c)
              head += "  layout(offset = " + std::to_string(m.offset + 8 * c) + ") vec2 rw_c" + std::to_string(c) + "_" + m.glsl + ";\n";
            continue;
          }
          head += "  layout(offset = " + std::to_string(m.offset) + ") " + gdecl(m.type, m.glsl) + ";\n";
        }
        g.text = head + "} " + g.glsl + ";\n";
      } else if (split_matrix(t, as)) {
        for (std::uint32_t c = 0; c < t->n; ++c)
          head += "  layout(offset = " + std::to_string(8 * c) + ") vec2 rw_c" + std::to_string(c) + "_" + g.glsl + ";\n";
        g.text = head + "};\n";
      } else {
        g.text = head + "  " + gdecl(t, g.glsl) + ";\n};\n";
      }
      break;
    }
    case AS::Handle:
      if (t->k == K::StorageTexture) {
        const char* q = access_q(t->access);
        g.text = layout + ", " + find_format(t->format)->glsl + ") uniform " + q + gtype(t) + " " + g.glsl + ";\n";
      } else {
        g.text = layout + ") uniform " + gtype(t) + " " + g.glsl + ";\n";
      }
      break;
    default: break;
  }
}

void Program::resolve_fn_signature(Global& g) {
  const Decl& d = *g.d;
  check_attrs(d.attrs, {"vertex", "fragment", "compute", "workgroup_size", "must_use", "diagnostic"});
  int stages = 0;
  for (auto [w, st] : {std::pair{"vertex", Stage::Vertex}, {"fragment", Stage::Fragment}, {"compute", Stage::Compute}})
    if (find_attr(d.attrs, w)) {
      ++stages;
      g.stage = st;
    }
  if (stages > 1) fail(d.loc, "a function can be only one kind of entry point");
  g.entry = stages == 1;
  const Attr* wg = find_attr(d.attrs, "workgroup_size");
  if (wg && (!g.entry || g.stage != Stage::Compute)) fail(wg->loc, "@workgroup_size belongs to compute entry points");
  if (g.entry && g.stage == Stage::Compute) {
    if (!wg) fail(d.loc, "compute entry points need @workgroup_size");
    if (wg->args.empty() || wg->args.size() > 3) fail(wg->loc, "@workgroup_size takes one to three values");
    for (std::size_t i = 0; i < wg->args.size(); ++i) {
      Ex v = load(expr(*wg->args[i]));
      if (!v.cv) {
        // Sized by overrides: a specialisation constant the pipeline's
        // constants decide.
        if (!override_expr(*wg->args[i]) || !is_int_scalar(v.t))
          fail(wg->args[i]->loc, "@workgroup_size needs const or override integer expressions");
        g.wg_expr[i] = wg->args[i].get();
        g.wg_id[i] = next_hidden_id_++;
        spec_slot(g.wg_id[i], wg->args[i]->loc);
        g.wg[i] = 0;
        continue;
      }
      std::uint32_t x = const_u32(*wg->args[i], "@workgroup_size");
      if (x == 0) fail(wg->args[i]->loc, "workgroup size must be at least 1");
      g.wg[i] = x;
    }
  }
  std::set<std::string> names;
  for (const Param& p : d.members) {
    check_attrs(p.attrs, g.entry ? std::initializer_list<std::string_view>{"location", "builtin", "interpolate", "invariant"}
                                 : std::initializer_list<std::string_view>{});
    if (!names.insert(p.name).second) fail(p.loc, "duplicate parameter '" + p.name + "'");
    const Type* t = resolve_type(*p.type);
    bool ok = constructible(t) || t->k == K::Texture || t->k == K::Sampler || t->k == K::SamplerCmp ||
              (t->k == K::Ptr && (t->as == AS::Function || t->as == AS::Private));
    if (t->k == K::StorageTexture) unsupported(p.loc, "storage textures as function parameters are not supported");
    if (!ok) fail(p.loc, "a parameter cannot have type " + t->key);
    g.params.push_back(t);
    const Attr* la = find_attr(p.attrs, "location");
    g.locations.push_back(la ? location_value(*la) : -1);
  }
  const Attr* rl = find_attr(d.ret_attrs, "location");
  g.locations.push_back(rl ? location_value(*rl) : -1);
  if (g.entry && g.stage == Stage::Compute && d.ret_type) fail(d.ret_type->loc, "compute entry points return nothing");
  g.type = d.ret_type ? resolve_type(*d.ret_type) : types_.void_;
  if (d.ret_type && !constructible(g.type)) fail(d.ret_type->loc, "a function cannot return " + g.type->key);
  if (!g.entry && !d.ret_attrs.empty()) fail(d.ret_attrs[0].loc, "only entry points have return attributes");
}

void Program::check_fn_body(int gi) {
  Global& g = globals_[static_cast<std::size_t>(gi)];
  const Decl& d = *g.d;
  cur_ = gi;
  ret_ = g.type;
  scopes_.clear();
  push();
  std::string head = gtype(g.type) + " " + g.glsl + "(";
  for (std::size_t i = 0; i < d.members.size(); ++i) {
    const Type* t = g.params[i];
    Local l;
    l.t = t;
    declare(d.members[i].name, l, d.members[i].loc);
    Local& decl = scopes_.back()[d.members[i].name];
    if (t->k == K::Ptr) {
      // A pointer parameter becomes an inout parameter holding the pointee.
      decl.t = t;
      head += (i ? ", " : "") + std::string("inout ") + gdecl(t->elem, decl.glsl);
    } else {
      head += (i ? ", " : "") + gdecl(t, decl.glsl);
    }
  }
  // The body's top level shares the parameters' scope (GLSL's rule too).
  std::string body;
  stmts(d.body, body, 1);
  pop();
  if (g.type != types_.void_ && falls_through(d.body)) fail(d.loc, "function '" + g.name + "' must return a value");
  g.text += head + ") {\n" + body + "}\n";
  cur_ = -1;
}

}  // namespace rw_gpu::wgsl::detail
