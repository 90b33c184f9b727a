#include "rw/lua/value.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/heap.hpp"
#include "core/text_util.hpp"
#include "rw/lua/core/num.hpp"

namespace rw_lua::value {

// ---- strings ----

Rc<LuaString> LuaString::allocate(std::size_t size) {
  void* mem = ::operator new(sizeof(LuaString) + size);
  return Rc<LuaString>(new (mem) LuaString(size));
}

Rc<LuaString> LuaString::make(std::string_view bytes) {
  Rc<LuaString> s = allocate(bytes.size());
  if (!bytes.empty()) std::memcpy(const_cast<char*>(s->data()), bytes.data(), bytes.size());
  return s;
}

std::uint64_t LuaString::compute_hash(std::string_view bytes) noexcept {
  // A multiply-xorshift over 8-byte words, finished with a 64-bit mixer.
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = 0xCBF29CE484222325ull ^ (bytes.size() * kMul);
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  std::uint64_t tail = 0;
  for (std::size_t k = 0; i + k < bytes.size(); ++k) {
    tail |= std::uint64_t{static_cast<unsigned char>(bytes[i + k])} << (8 * k);
  }
  h = (h ^ tail) * kMul;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return h == 0 ? 1 : h;
}

LStr lstr(std::string_view bytes) { return LuaString::make(bytes); }

// ---- freeing ----
//
// Freeing a table can free the tables it holds, and so on. Objects whose
// count drops to zero while another is being freed wait in a per-thread
// queue, so a long chain of nested tables does not recurse deeply.

namespace {

struct Pending {
  Value::Kind kind;
  RcBox* object;
};

struct FreeQueue {
  std::vector<Pending> items;
  bool draining = false;
};

FreeQueue& free_queue() {
  thread_local FreeQueue q;
  return q;
}

void free_now(Value::Kind kind, RcBox* o) noexcept {
  switch (kind) {
    case Value::Kind::Table: delete static_cast<Table*>(o); break;
    case Value::Kind::Function: delete static_cast<LuaFn*>(o); break;
    case Value::Kind::UserData: destroy(static_cast<UserData*>(o)); break;
    default: break;
  }
}

}  // namespace

void destroy(LuaString* s) noexcept {
  s->~LuaString();
  ::operator delete(s);
}

void destroy(UserData* u) noexcept { delete u; }

void destroy_object(Value::Kind kind, RcBox* o) noexcept {
  if (kind == Value::Kind::Str) {
    destroy(static_cast<LuaString*>(o));
    return;
  }
  FreeQueue& q = free_queue();
  if (q.draining) {
    q.items.push_back({kind, o});
    return;
  }
  q.draining = true;
  free_now(kind, o);
  while (!q.items.empty()) {
    Pending p = q.items.back();
    q.items.pop_back();
    free_now(p.kind, p.object);
  }
  q.draining = false;
}

void destroy(Table* t) noexcept { destroy_object(Value::Kind::Table, t); }
void destroy(LuaFn* f) noexcept { destroy_object(Value::Kind::Function, f); }

// ---- values ----

std::string_view type_name(Value::Kind kind) noexcept {
  switch (kind) {
    case Value::Kind::Nil: return "nil";
    case Value::Kind::Number:
    case Value::Kind::Integer: return "number";
    case Value::Kind::Bool: return "boolean";
    case Value::Kind::Str: return "string";
    case Value::Kind::Table: return "table";
    case Value::Kind::Function: return "function";
    case Value::Kind::UserData: return "userdata";
  }
  return "nil";
}

std::string_view Value::type_name() const noexcept { return value::type_name(kind_); }

std::optional<std::int64_t> float_to_integer(double x) noexcept {
  constexpr double kTwo63 = 9223372036854775808.0;
  if (!std::isfinite(x) || std::trunc(x) != x || std::fabs(x) > kTwo63) return std::nullopt;
  if (x >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(x);
}

std::optional<double> Value::as_number() const {
  switch (kind_) {
    case Kind::Number: return u_.n;
    case Kind::Integer: return static_cast<double>(u_.i);
    case Kind::Str: return num::string_to_number(str_ptr()->view());
    default: return std::nullopt;
  }
}

std::optional<std::int64_t> Value::as_integer() const {
  switch (kind_) {
    case Kind::Integer: return u_.i;
    case Kind::Number: return float_to_integer(u_.n);
    case Kind::Str:
      if (auto x = num::string_to_number(str_ptr()->view())) return float_to_integer(*x);
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<LStr> Value::to_bytes() const {
  switch (kind_) {
    case Kind::Str: return string();
    case Kind::Integer: {
      char buf[24];
      auto res = std::to_chars(buf, buf + sizeof buf, u_.i);
      return lstr(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
    }
    case Kind::Number: return lstr(num::format_number(u_.n));
    default: return std::nullopt;
  }
}

bool values_equal(const Value& a, const Value& b) noexcept {
  using K = Value::Kind;
  if (a.kind() != b.kind()) {
    if (a.is_number() && b.is_integer()) return a.number_value() == static_cast<double>(b.integer_value());
    if (a.is_integer() && b.is_number()) return static_cast<double>(a.integer_value()) == b.number_value();
    return false;
  }
  switch (a.kind()) {
    case K::Nil: return true;
    case K::Number: return a.number_value() == b.number_value();
    case K::Integer: return a.integer_value() == b.integer_value();
    case K::Bool: return a.bool_value() == b.bool_value();
    case K::Str: return a.str_ptr() == b.str_ptr() || a.str_ptr()->view() == b.str_ptr()->view();
    default: return a.identity() == b.identity();
  }
}

std::string short_describe(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Number: return num::format_number(v.number_value());
    case Value::Kind::Integer: return std::to_string(v.integer_value());
    case Value::Kind::Bool: return v.bool_value() ? "true" : "false";
    case Value::Kind::Str: return detail::utf8_lossy(v.str_ptr()->view());
    default: return std::string(v.type_name());
  }
}

// ---- collectables ----

void report_ref(RefSink& sink, const Value& v) {
  if (v.is_table()) {
    sink(v.table_ptr());
  } else if (v.is_function()) {
    sink(v.fn_ptr());
  }
}

Collectable::~Collectable() {
  if (heap_) heap_->untrack(this);
}
void Collectable::each_ref(RefSink&) const {}
void Collectable::clear_refs() {}

}  // namespace rw_lua::value
