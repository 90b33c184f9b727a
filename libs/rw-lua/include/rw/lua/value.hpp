// The value model shared by every dialect: eight kinds of values, shared
// immutable byte strings, tables, function objects and host objects.
// Objects are reference counted without atomics; a value and everything it
// reaches belong to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "rw/lua/error.hpp"

namespace rw_lua {
namespace vm {
class State;
}

namespace value {

class Value;
class LuaString;
class Table;
class LuaFn;
class UserData;
class Heap;

// The count every shared object starts with. A fresh object holds 0; the
// first Rc takes it to 1.
struct RcBox {
  std::size_t refs_ = 0;
};

void destroy(LuaString* s) noexcept;
void destroy(Table* t) noexcept;
void destroy(LuaFn* f) noexcept;
void destroy(UserData* u) noexcept;

// An owning, counted pointer to a shared object.
template <class T>
class Rc {
 public:
  Rc() noexcept = default;
  Rc(std::nullptr_t) noexcept {}
  explicit Rc(T* p) noexcept : p_(p) {
    if (p_) ++p_->refs_;
  }
  Rc(const Rc& o) noexcept : Rc(o.p_) {}
  Rc(Rc&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Rc(const Rc<U>& o) noexcept : Rc(static_cast<T*>(o.get())) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Rc(Rc<U>&& o) noexcept : p_(o.release()) {}
  Rc& operator=(Rc o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Rc() { reset(); }

  void reset() noexcept {
    if (T* p = std::exchange(p_, nullptr); p && --p->refs_ == 0) destroy(p);
  }
  // Gives up ownership without touching the count.
  T* release() noexcept { return std::exchange(p_, nullptr); }
  // Takes over a pointer whose count already includes this owner.
  static Rc adopt(T* p) noexcept {
    Rc r;
    r.p_ = p;
    return r;
  }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  friend bool operator==(const Rc& a, const Rc& b) noexcept { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

template <class T, class... Args>
Rc<T> make_rc(Args&&... args) {
  return Rc<T>(new T(std::forward<Args>(args)...));
}

// An immutable byte string of any bytes; its length is the byte count.
class LuaString : public RcBox {
 public:
  static Rc<LuaString> make(std::string_view bytes);
  // A new string of `size` bytes written in place by `fill(char* bytes)`,
  // so that a builder needs no buffer of its own.
  template <class Fill>
  static Rc<LuaString> build(std::size_t size, Fill&& fill) {
    Rc<LuaString> s = allocate(size);
    fill(const_cast<char*>(s->data()));
    return s;
  }

  std::size_t size() const noexcept { return len_; }
  const char* data() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  std::string_view view() const noexcept { return {data(), len_}; }
  std::span<const std::uint8_t> bytes() const noexcept {
    return {reinterpret_cast<const std::uint8_t*>(data()), len_};
  }
  std::uint64_t hash() const noexcept {
    if (hash_ == 0) hash_ = compute_hash(view());
    return hash_;
  }
  static std::uint64_t compute_hash(std::string_view bytes) noexcept;

 private:
  explicit LuaString(std::size_t len) : len_(len) {}
  static Rc<LuaString> allocate(std::size_t size);
  friend void destroy(LuaString* s) noexcept;
  std::size_t len_;
  mutable std::uint64_t hash_ = 0;
};

using LStr = Rc<LuaString>;

// A new shared string holding a copy of the bytes.
LStr lstr(std::string_view bytes);
inline LStr lstr(std::span<const std::uint8_t> bytes) {
  return lstr(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// One Lua value: 16 bytes, a payload and a kind.
class Value {
 public:
  // The kind numbers are fixed: type-name tables are indexed by them.
  enum class Kind : std::uint8_t {
    Nil = 0,
    Number = 1,
    Integer = 2,
    Bool = 3,
    Str = 4,
    Table = 5,
    Function = 6,
    UserData = 7,
  };

  Value() noexcept = default;
  Value(const Value& o) noexcept : u_(o.u_), kind_(o.kind_) {
    if (is_object()) ++u_.o->refs_;
  }
  Value(Value&& o) noexcept : u_(o.u_), kind_(std::exchange(o.kind_, Kind::Nil)) {}
  Value& operator=(const Value& o) noexcept {
    Value tmp(o);
    swap(tmp);
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    Value tmp(std::move(o));
    swap(tmp);
    return *this;
  }
  ~Value() {
    if (is_object()) release();
  }

  Value(LStr s) noexcept : Value(Kind::Str, s.release()) {}
  Value(Rc<Table> t) noexcept;
  Value(Rc<LuaFn> f) noexcept;
  Value(Rc<UserData> u) noexcept;
  // Any function object type (natives, closures).
  template <class F>
    requires(std::is_base_of_v<LuaFn, F> && !std::is_same_v<F, LuaFn>)
  Value(Rc<F> f) noexcept : Value(Rc<LuaFn>(std::move(f))) {}

  static Value number(double x) noexcept {
    Value v;
    v.kind_ = Kind::Number;
    v.u_.n = x;
    return v;
  }
  static Value integer(std::int64_t i) noexcept {
    Value v;
    v.kind_ = Kind::Integer;
    v.u_.i = i;
    return v;
  }
  static Value boolean(bool b) noexcept {
    Value v;
    v.kind_ = Kind::Bool;
    v.u_.b = b;
    return v;
  }
  static Value str(std::string_view bytes) { return Value(lstr(bytes)); }
  static Value str(std::span<const std::uint8_t> bytes) { return Value(lstr(bytes)); }

  Kind kind() const noexcept { return kind_; }
  bool is_nil() const noexcept { return kind_ == Kind::Nil; }
  bool is_number() const noexcept { return kind_ == Kind::Number; }
  bool is_integer() const noexcept { return kind_ == Kind::Integer; }
  bool is_bool() const noexcept { return kind_ == Kind::Bool; }
  bool is_str() const noexcept { return kind_ == Kind::Str; }
  bool is_table() const noexcept { return kind_ == Kind::Table; }
  bool is_function() const noexcept { return kind_ == Kind::Function; }
  bool is_userdata() const noexcept { return kind_ == Kind::UserData; }
  bool is_object() const noexcept { return kind_ >= Kind::Str; }

  // Payloads; valid only for the matching kind.
  double number_value() const noexcept { return u_.n; }
  std::int64_t integer_value() const noexcept { return u_.i; }
  bool bool_value() const noexcept { return u_.b; }
  LuaString* str_ptr() const noexcept { return static_cast<LuaString*>(u_.o); }
  Table* table_ptr() const noexcept;
  LuaFn* fn_ptr() const noexcept;
  UserData* userdata_ptr() const noexcept;
  // The shared object itself; identity of tables, functions and user data.
  const void* identity() const noexcept { return u_.o; }

  LStr string() const noexcept { return LStr(str_ptr()); }
  Rc<Table> table() const noexcept;
  Rc<LuaFn> function() const noexcept;
  Rc<UserData> userdata() const noexcept;

  // A copy that shares the object (never copies a string or a table).
  Value clone() const noexcept { return *this; }

  // "nil", "number" (numbers and integers), "boolean", "string", "table",
  // "function", "userdata".
  std::string_view type_name() const noexcept;

  std::optional<double> as_number() const;
  std::optional<std::int64_t> as_integer() const;
  std::optional<LStr> to_bytes() const;

  void swap(Value& o) noexcept {
    std::swap(u_, o.u_);
    std::swap(kind_, o.kind_);
  }

 private:
  Value(Kind k, RcBox* o) noexcept : kind_(k) { u_.o = o; }
  void release() noexcept;

  union Payload {
    double n;
    std::int64_t i;
    bool b;
    RcBox* o;
  } u_{};
  Kind kind_ = Kind::Nil;
};

static_assert(sizeof(Value) == 16);

std::string_view type_name(Value::Kind kind) noexcept;

inline Value clone_of(const Value& v) noexcept { return v; }

// Raw equality: no metamethods, no string-number coercion; an integer equals
// the float of the same value.
bool values_equal(const Value& a, const Value& b) noexcept;

// A short text for messages.
std::string short_describe(const Value& v);

// An integral float of magnitude at most 2^63 as an integer (2^63 gives the
// largest integer); nullopt for fractions, infinities and NaN.
std::optional<std::int64_t> float_to_integer(double x) noexcept;

// ---- cycle breaking ----

class Collectable;

// Receives every collectable object that another object references.
class RefSink {
 public:
  virtual void operator()(Collectable* c) = 0;

 protected:
  ~RefSink() = default;
};

// Reports the object of a table or function value to the sink.
void report_ref(RefSink& sink, const Value& v);

// Objects that can hold values and so take part in reference cycles:
// tables and function objects. A state tracks the ones it makes and, when it
// is dropped, frees the cycles among them that nothing else references.
class Collectable : public RcBox {
 public:
  Collectable() = default;
  Collectable(const Collectable&) = delete;
  Collectable& operator=(const Collectable&) = delete;
  virtual ~Collectable();

  // Reports every table and function this object holds.
  virtual void each_ref(RefSink& sink) const;
  // Drops every value this object holds.
  virtual void clear_refs();

 private:
  friend class Heap;
  Heap* heap_ = nullptr;
  Collectable* gc_prev_ = nullptr;
  Collectable* gc_next_ = nullptr;
  std::size_t gc_refs_ = 0;
  bool gc_mark_ = false;
};

// Every callable object: natives and the closures of every dialect.
class LuaFn : public Collectable {
 public:
  virtual LuaResult<std::vector<Value>> call(vm::State& state, std::span<const Value> args) = 0;
  virtual std::string describe() const { return "function"; }
  // True when the function takes 5.x values (integers, booleans) as they are.
  virtual bool raw_values() const { return false; }
};

// A host object with its classic tag.
class UserData : public RcBox {
 public:
  template <class T>
  static Rc<UserData> make(std::int64_t tag, T object) {
    auto* boxed = new T(std::move(object));
    return Rc<UserData>(new UserData(tag, boxed, &typeid(T), [](void* p) { delete static_cast<T*>(p); }));
  }
  UserData(const UserData&) = delete;
  UserData& operator=(const UserData&) = delete;

  std::int64_t tag() const noexcept { return tag_; }
  // The host object when it has type T, else nullptr.
  template <class T>
  T* get() const noexcept {
    return *type_ == typeid(T) ? static_cast<T*>(object_) : nullptr;
  }

 private:
  UserData(std::int64_t tag, void* object, const std::type_info* type, void (*deleter)(void*))
      : tag_(tag), object_(object), type_(type), deleter_(deleter) {}
  ~UserData() { deleter_(object_); }
  friend void destroy(UserData* u) noexcept;

  std::int64_t tag_;
  void* object_;
  const std::type_info* type_;
  void (*deleter_)(void*);
};

// A table: slots in the order they were made, an index of the live keys, a
// classic tag and a metatable.
class Table final : public Collectable {
 public:
  struct Slot {
    Value key;    // the key exactly as first given
    Value value;  // Nil once the key was cleared
  };
  enum class NextOutcome { Pair, End, KeyNotFound };
  struct Next {
    NextOutcome outcome = NextOutcome::End;
    Value key;
    Value value;
  };

  // Live entries one table may hold.
  static constexpr std::size_t kMaxEntries = std::size_t{1} << 24;

  Table() = default;
  ~Table() override;

  // A new empty table.
  static Rc<Table> shared();

  Value raw_get(const Value& key) const;
  Value raw_get_str(std::string_view key) const;
  Value raw_get_int(std::int64_t key) const;
  // The live value under the key, or nullptr; valid until the next store.
  const Value* find(const Value& key) const;

  // Stores without metamethods; true when a new slot was made. A Nil value
  // clears the key. Fails with "table index is nil", "table index is NaN" or,
  // past kMaxEntries live entries, "table overflow".
  LuaResult<bool> raw_set_counted(const Value& key, Value value);
  LuaStatus raw_set(const Value& key, Value value);

  // The live pair after `key` (nullptr or Nil: the first), or the end. A
  // key cleared since it was stored continues from where it was, so a walk
  // may clear the keys it visits; key-not-found only for a key the table
  // does not know.
  Next raw_next(const Value* key) const;

  // Every live pair in slot order; a snapshot.
  std::vector<std::pair<Value, Value>> pairs() const;

  // The classic length: a numeric "n" field, else the largest positive
  // integral key.
  std::int64_t array_len() const;
  // The values at 1..array_len(), Nil for holes.
  std::vector<Value> array_slice() const;

  std::int64_t tag() const noexcept { return tag_; }
  void set_tag(std::int64_t tag) noexcept { tag_ = tag; }
  const Rc<Table>& metatable() const noexcept { return metatable_; }
  void set_metatable(Rc<Table> mt) noexcept { metatable_ = std::move(mt); }

  // Live entries.
  std::size_t size() const noexcept { return live_; }
  // Slots in order, cleared ones included (their value is Nil). Positions are
  // stable until a store adds a key: then cleared slots may be squeezed out.
  const std::vector<Slot>& slots() const noexcept { return slots_; }

  void each_ref(RefSink& sink) const override;
  void clear_refs() override;

  // The normalised form of a key (internal to the table's sources).
  struct Key;

 private:
  struct Bucket {
    std::uint32_t pos1 = 0;  // slot position + 1; 0 for an empty bucket
    std::uint32_t hash = 0;
  };
  // Where a key lives: its slot position (-1 when absent) and its place in
  // the dense or the hashed index.
  struct Where {
    std::int64_t pos = -1;
    std::int64_t bucket = -1;
    std::int64_t dense = -1;
  };
  Where locate(const Key& k) const;
  std::int64_t lookup(const Key& k) const { return locate(k).pos; }
  std::int64_t lookup_bucket(const Key& k, std::uint32_t h) const;
  void index_insert(std::uint32_t h, std::uint32_t pos);
  void index_erase(std::size_t bucket);
  static void rebuild_index(std::vector<Bucket>& buckets, std::size_t capacity);
  void hash_insert(const Key& k, std::uint32_t h, std::uint32_t pos);
  void hash_erase(const Key& k, std::size_t bucket);
  void pull_into_dense();
  void compact();
  void remember_cleared(const Key& k, std::uint32_t pos);
  std::int64_t find_cleared(const Key& k) const;
  void note_cleared_int(std::int64_t k);
  std::int64_t largest_int_key() const;

  std::vector<Slot> slots_;
  // Integer keys 1..dense_.size() are indexed here (slot position + 1, 0 when
  // absent) and never in the hash; every other key is hashed.
  std::vector<std::uint32_t> dense_;
  std::size_t dense_live_ = 0;
  std::vector<Bucket> buckets_;
  std::size_t hashed_ = 0;
  std::size_t hashed_ints_ = 0;  // hashed positive integer keys
  // Cleared keys and the slots they had (slot position + 1), so that a walk
  // can go on from a key it has just cleared. Emptied when the slots are
  // squeezed.
  std::vector<Bucket> cleared_;
  std::size_t cleared_count_ = 0;
  std::size_t live_ = 0;
  std::int64_t tag_ = 0;
  Rc<Table> metatable_;
  // Largest live positive integral key, kept up to date on stores; when the
  // largest key is cleared and the next one is not close below, it is
  // recomputed on the next length query.
  mutable std::int64_t border_ = 0;
  mutable bool border_dirty_ = false;
};

inline Value::Value(Rc<Table> t) noexcept : Value(Kind::Table, static_cast<RcBox*>(t.release())) {}
inline Value::Value(Rc<LuaFn> f) noexcept : Value(Kind::Function, static_cast<RcBox*>(f.release())) {}
inline Value::Value(Rc<UserData> u) noexcept : Value(Kind::UserData, static_cast<RcBox*>(u.release())) {}
inline Table* Value::table_ptr() const noexcept { return static_cast<Table*>(u_.o); }
inline LuaFn* Value::fn_ptr() const noexcept { return static_cast<LuaFn*>(static_cast<Collectable*>(u_.o)); }
inline UserData* Value::userdata_ptr() const noexcept { return static_cast<UserData*>(u_.o); }
inline Rc<Table> Value::table() const noexcept { return Rc<Table>(table_ptr()); }
inline Rc<LuaFn> Value::function() const noexcept { return Rc<LuaFn>(fn_ptr()); }
inline Rc<UserData> Value::userdata() const noexcept { return Rc<UserData>(userdata_ptr()); }

void destroy_object(Value::Kind kind, RcBox* o) noexcept;
inline void Value::release() noexcept {
  if (--u_.o->refs_ == 0) destroy_object(kind_, u_.o);
}

}  // namespace value

using value::LStr;
using value::LuaFn;
using value::Rc;
using value::Table;
using value::UserData;
using value::Value;

}  // namespace rw_lua
