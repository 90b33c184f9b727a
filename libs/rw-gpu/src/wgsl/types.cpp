#include "wgsl/types.hpp"

#include "rw/core/fatal.hpp"

namespace rw_gpu::wgsl::detail {

namespace {
Type scalar(K k, const char* key) {
  Type t;
  t.k = k;
  t.key = key;
  return t;
}
}  // namespace

TypeTable::TypeTable() {
  void_ = intern(scalar(K::Void, "void"));
  bool_ = intern(scalar(K::Bool, "bool"));
  i32 = intern(scalar(K::I32, "i32"));
  u32 = intern(scalar(K::U32, "u32"));
  f32 = intern(scalar(K::F32, "f32"));
  aint = intern(scalar(K::AInt, "abstract-int"));
  afloat = intern(scalar(K::AFloat, "abstract-float"));
}

const Type* TypeTable::intern(Type t) {
  auto it = by_key_.find(t.key);
  if (it != by_key_.end()) return it->second;
  store_.push_back(std::move(t));
  const Type* p = &store_.back();
  by_key_.emplace(p->key, p);
  return p;
}

Type* TypeTable::new_struct(std::string name) {
  store_.emplace_back();
  Type* t = &store_.back();
  t->k = K::Struct;
  t->key = name;
  t->name = std::move(name);
  return t;
}

const Type* TypeTable::vec(const Type* elem, std::uint32_t n) {
  Type t;
  t.k = K::Vec;
  t.elem = elem;
  t.n = n;
  t.key = "vec" + std::to_string(n) + "<" + elem->key + ">";
  return intern(std::move(t));
}

const Type* TypeTable::mat(const Type* elem, std::uint32_t cols, std::uint32_t rows) {
  Type t;
  t.k = K::Mat;
  t.elem = elem;
  t.n = cols;
  t.rows = rows;
  t.key = "mat" + std::to_string(cols) + "x" + std::to_string(rows) + "<" + elem->key + ">";
  return intern(std::move(t));
}

const Type* TypeTable::array(const Type* elem, std::uint32_t n) {
  Type t;
  t.k = K::Array;
  t.elem = elem;
  t.n = n;
  t.key = "array<" + elem->key + (n ? ", " + std::to_string(n) : std::string()) + ">";
  return intern(std::move(t));
}

namespace {
const char* as_name(AS as) {
  switch (as) {
    case AS::Function: return "function";
    case AS::Private: return "private";
    case AS::Workgroup: return "workgroup";
    case AS::Uniform: return "uniform";
    case AS::Storage: return "storage";
    case AS::Handle: return "handle";
    case AS::None: break;
  }
  return "none";
}
}  // namespace

const Type* TypeTable::ptr(AS as, const Type* pointee, StorageAccess access) {
  Type t;
  t.k = K::Ptr;
  t.as = as;
  t.elem = pointee;
  t.access = access;
  t.key = std::string("ptr<") + as_name(as) + ", " + pointee->key +
          (access == StorageAccess::Read ? ", read" : access == StorageAccess::Write ? ", write" : ", read_write") + ">";
  return intern(std::move(t));
}

bool is_scalar(const Type* t) {
  return t->k == K::Bool || t->k == K::I32 || t->k == K::U32 || t->k == K::F32 || t->k == K::AInt ||
         t->k == K::AFloat;
}
bool is_float_scalar(const Type* t) { return t->k == K::F32 || t->k == K::AFloat; }
bool is_int_scalar(const Type* t) { return t->k == K::I32 || t->k == K::U32 || t->k == K::AInt; }

const Type* scalar_of(const Type* t) {
  while (t->k == K::Vec || t->k == K::Mat || t->k == K::Array) t = t->elem;
  return is_scalar(t) ? t : nullptr;
}

bool is_abstract(const Type* t) {
  const Type* s = scalar_of(t);
  return s && (s->k == K::AInt || s->k == K::AFloat);
}

const Type* with_scalar(TypeTable& types, const Type* t, const Type* s) {
  switch (t->k) {
    case K::Vec: return types.vec(s, t->n);
    case K::Mat: return types.mat(s, t->n, t->rows);
    case K::Array: return types.array(with_scalar(types, t->elem, s), t->n);
    default: return s;
  }
}

const Type* concretize(TypeTable& types, const Type* t) {
  const Type* s = scalar_of(t);
  if (!s) return t;
  if (s->k == K::AInt) return with_scalar(types, t, types.i32);
  if (s->k == K::AFloat) return with_scalar(types, t, types.f32);
  return t;
}

bool constructible(const Type* t) {
  if (is_scalar(t) || t->k == K::Vec || t->k == K::Mat) return true;
  if (t->k == K::Array) return t->n != 0 && constructible(t->elem);
  if (t->k == K::Struct) {
    for (const Member& m : t->members)
      if (!constructible(m.type)) return false;
    return true;
  }
  return false;
}

bool host_shareable(const Type* t) {
  switch (t->k) {
    case K::I32: case K::U32: case K::F32: case K::Atomic: return true;
    case K::Vec: case K::Mat: case K::Array: return host_shareable(t->elem);
    case K::Struct:
      for (const Member& m : t->members)
        if (!host_shareable(m.type)) return false;
      return true;
    default: return false;
  }
}

std::uint32_t round_up(std::uint32_t align, std::uint32_t n) { return (n + align - 1) / align * align; }

std::uint32_t align_of(const Type* t) {
  switch (t->k) {
    case K::Vec: return t->n == 2 ? 8 : 16;
    case K::Mat: return t->rows == 2 ? 8 : 16;
    case K::Array: return align_of(t->elem);
    case K::Struct: return t->struct_align;
    default: return 4;
  }
}

std::uint32_t size_of(const Type* t) {
  switch (t->k) {
    case K::Vec: return 4 * t->n;
    case K::Mat: return t->n * round_up(align_of(t), 4 * t->rows);
    case K::Array: return t->n * round_up(align_of(t->elem), size_of(t->elem));
    case K::Struct: return t->struct_size;
    default: return 4;
  }
}

std::uint32_t scalar_count(const Type* t) {
  switch (t->k) {
    case K::Vec: return t->n;
    case K::Mat: return t->n * t->rows;
    case K::Array: return t->n * scalar_count(t->elem);
    case K::Struct: {
      std::uint32_t n = 0;
      for (const Member& m : t->members) n += scalar_count(m.type);
      return n;
    }
    default: return is_scalar(t) || t->k == K::Atomic ? 1 : 0;
  }
}

}  // namespace rw_gpu::wgsl::detail
