// The one formatter of "debug text": the record notation in which hashes,
// snapshots and diagnostics print values.
//
//   Name { field: value, other: [1, 2] }    a record (just "Name" with no fields)
//   Name(a, b)                              a tuple record, Some(x), None
//   [a, b]  {k: v}  {a, b}  (a, b)          lists, maps, sets, tuples
//   "text"  'c'  1.0  1e-7  true            strings, chars, floats, booleans
//
// Because text printed here feeds hashes and files, every value goes through
// the functions of this header; nothing else formats debug text.
//
// The text goes to an output: a std::string, or any sink with a member
// `write_str(std::string_view)` that takes the text in pieces (a hasher, say),
// so nothing needs to be built as a whole string first.
//
// A type takes part in one of these ways, looked for in this order:
//   - a field list next to it (preferred; one list serves every output):
//       RW_DEBUG_RECORD(MyType, a, b, c)   prints MyType { a: .., b: .., c: .. }
//       RW_DEBUG_TUPLE(MyCode, value)      prints MyCode(..)
//   - a free function found by argument-dependent lookup, either for every
//     output (`template <class Out> void debug_fmt(Out&, const MyType&)`) or
//     for strings only (`void debug_fmt(std::string&, const MyType&)`; a sink
//     then receives the finished string).
//   - an enumeration with `std::string_view debug_name(MyEnum)` prints the name.
#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace rw_core::debug {

// A text sink: takes the text in any number of pieces.
template <class O>
concept TextSink = requires(O& o, std::string_view s) { o.write_str(s); };

// Where debug text can go.
template <class O>
concept Output = std::same_as<O, std::string> || TextSink<O>;

template <Output O>
inline void put(O& out, std::string_view text) {
  if constexpr (std::same_as<O, std::string>) {
    out += text;
  } else {
    out.write_str(text);
  }
}

// Text written as it stands (an enum variant name, a pre-formatted value).
struct Raw {
  std::string_view text;
};

namespace detail {
// The output of the out-of-line writers, erased to one call per piece.
struct Emit {
  void* target;
  void (*write)(void*, std::string_view);
  void operator()(std::string_view text) const { write(target, text); }
};
template <Output O>
Emit emit_to(O& out) {
  return {&out, [](void* t, std::string_view s) { put(*static_cast<O*>(t), s); }};
}
void write_str(Emit out, std::string_view text);
void write_char(Emit out, char32_t c);
void write_float(Emit out, double value, bool single, bool debug_form);
}  // namespace detail

// "..." with escapes
template <Output O>
void write_str(O& out, std::string_view text) {
  detail::write_str(detail::emit_to(out), text);
}
// '.' with escapes
template <Output O>
void write_char(O& out, char32_t c) {
  detail::write_char(detail::emit_to(out), c);
}
// debug form: 1.0, 0.1, 1e16, 1e-5, NaN, inf
template <Output O>
void write_f64(O& out, double value) {
  detail::write_float(detail::emit_to(out), value, false, true);
}
template <Output O>
void write_f32(O& out, float value) {
  detail::write_float(detail::emit_to(out), value, true, true);
}
// display form: 1, 0.1, 100000000000000000000
template <Output O>
void write_display_f64(O& out, double value) {
  detail::write_float(detail::emit_to(out), value, false, false);
}
template <Output O>
void write_display_f32(O& out, float value) {
  detail::write_float(detail::emit_to(out), value, true, false);
}
template <Output O>
void write_u64(O& out, std::uint64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  put(out, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}
template <Output O>
void write_i64(O& out, std::int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  put(out, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

template <Output O, class T>
void fmt(O& out, const T& value);

// One named field of a record's field list.
template <class T, class M>
struct Field {
  std::string_view name;
  M T::*member;
};
template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member) {
  return {name, member};
}

// A record's field list: its name, whether its fields are unnamed (a tuple
// record), and its fields in declaration order.
template <class... F>
struct Record {
  std::string_view name;
  bool tuple;
  std::tuple<F...> fields;
};
template <class... F>
constexpr Record<F...> record(std::string_view name, bool tuple, F... fields) {
  return {name, tuple, std::tuple<F...>(fields...)};
}

namespace detail {
template <class T>
concept HasRecord = requires(const T* p) { debug_record(p); };
template <class O, class T>
concept HasAdl = requires(O& out, const T& v) { debug_fmt(out, v); };
template <class T>
concept HasStringAdl = requires(std::string& out, const T& v) { debug_fmt(out, v); };
template <class O, class T>
concept HasMember = requires(O& out, const T& v) { v.debug_fmt(out); };
template <class T>
concept HasName = std::is_enum_v<T> && requires(T v) {
  { debug_name(v) } -> std::convertible_to<std::string_view>;
};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T, class A>
struct is_vector<std::deque<T, A>> : std::true_type {};
template <class T, std::size_t N>
struct is_vector<std::array<T, N>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_map : std::false_type {};
template <class K, class V, class C, class A>
struct is_map<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct is_set : std::false_type {};
template <class K, class C, class A>
struct is_set<std::set<K, C, A>> : std::true_type {};
template <class T>
struct is_tuple : std::false_type {};
template <class A, class B>
struct is_tuple<std::pair<A, B>> : std::true_type {};
template <class... A>
struct is_tuple<std::tuple<A...>> : std::true_type {};
template <class T>
struct is_variant : std::false_type {};
template <class... A>
struct is_variant<std::variant<A...>> : std::true_type {};
template <class T>
struct is_shared : std::false_type {};
template <class T>
struct is_shared<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct is_unique : std::false_type {};
template <class T, class D>
struct is_unique<std::unique_ptr<T, D>> : std::true_type {};
}  // namespace detail

// Record with named fields: Name { a: 1, b: 2 }, or Name alone.
template <Output O = std::string>
class Struct {
 public:
  Struct(O& out, std::string_view name) : out_(out) { put(out_, name); }
  template <class T>
  Struct& field(std::string_view name, const T& value) {
    put(out_, first_ ? std::string_view(" { ") : std::string_view(", "));
    first_ = false;
    put(out_, name);
    put(out_, ": ");
    fmt(out_, value);
    return *this;
  }
  void finish() {
    if (!first_) put(out_, " }");
  }

 private:
  O& out_;
  bool first_ = true;
};

// Tuple record: Name(a, b), or Name alone.
template <Output O = std::string>
class Tuple {
 public:
  Tuple(O& out, std::string_view name) : out_(out) { put(out_, name); }
  template <class T>
  Tuple& field(const T& value) {
    put(out_, first_ ? std::string_view("(") : std::string_view(", "));
    first_ = false;
    fmt(out_, value);
    return *this;
  }
  void finish() {
    if (!first_) put(out_, ")");
  }

 private:
  O& out_;
  bool first_ = true;
};

// A bracketed sequence of entries: [a, b] for lists, {a, b} for sets.
template <Output O = std::string>
class Seq {
 public:
  Seq(O& out, char open, char close) : out_(out), close_(close) { put(out_, std::string_view(&open, 1)); }
  template <class T>
  Seq& entry(const T& value) {
    if (!first_) put(out_, ", ");
    first_ = false;
    fmt(out_, value);
    return *this;
  }
  void finish() { put(out_, std::string_view(&close_, 1)); }

 private:
  O& out_;
  char close_;
  bool first_ = true;
};

// [a, b]
template <Output O = std::string>
class List : public Seq<O> {
 public:
  explicit List(O& out) : Seq<O>(out, '[', ']') {}
};

// {a, b}
template <Output O = std::string>
class Set : public Seq<O> {
 public:
  explicit Set(O& out) : Seq<O>(out, '{', '}') {}
};

// {k: v, k: v}
template <Output O = std::string>
class Map {
 public:
  explicit Map(O& out) : out_(out) { put(out_, "{"); }
  template <class K, class V>
  Map& entry(const K& key, const V& value) {
    if (!first_) put(out_, ", ");
    first_ = false;
    fmt(out_, key);
    put(out_, ": ");
    fmt(out_, value);
    return *this;
  }
  void finish() { put(out_, "}"); }

 private:
  O& out_;
  bool first_ = true;
};

template <Output O, class T>
void fmt(O& out, const T& value) {
  using U = std::remove_cvref_t<T>;
  if constexpr (detail::HasRecord<U>) {
    constexpr auto rec = debug_record(static_cast<const U*>(nullptr));
    if constexpr (rec.tuple) {
      Tuple<O> t(out, rec.name);
      std::apply([&](const auto&... f) { (t.field(value.*(f.member)), ...); }, rec.fields);
      t.finish();
    } else {
      Struct<O> s(out, rec.name);
      std::apply([&](const auto&... f) { (s.field(f.name, value.*(f.member)), ...); }, rec.fields);
      s.finish();
    }
  } else if constexpr (detail::HasAdl<O, U>) {
    debug_fmt(out, value);
  } else if constexpr (detail::HasMember<O, U>) {
    value.debug_fmt(out);
  } else if constexpr (detail::HasStringAdl<U>) {
    std::string text;
    debug_fmt(text, value);
    put(out, text);
  } else if constexpr (detail::HasName<U>) {
    put(out, std::string_view(debug_name(value)));
  } else if constexpr (std::is_same_v<U, Raw>) {
    put(out, value.text);
  } else if constexpr (std::is_same_v<U, bool>) {
    put(out, value ? std::string_view("true") : std::string_view("false"));
  } else if constexpr (std::is_same_v<U, char32_t>) {
    write_char(out, value);
  } else if constexpr (std::is_same_v<U, char>) {
    write_char(out, static_cast<unsigned char>(value));
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    write_i64(out, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<U>) {
    write_u64(out, static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_same_v<U, double>) {
    write_f64(out, value);
  } else if constexpr (std::is_same_v<U, float>) {
    write_f32(out, value);
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    write_str(out, std::string_view(value));
  } else if constexpr (detail::is_optional<U>::value) {
    if (value) {
      Tuple<O>(out, "Some").field(*value).finish();
    } else {
      put(out, "None");
    }
  } else if constexpr (detail::is_vector<U>::value) {
    List<O> list(out);
    for (const auto& v : value) list.entry(v);
    list.finish();
  } else if constexpr (detail::is_map<U>::value) {
    Map<O> map(out);
    for (const auto& [k, v] : value) map.entry(k, v);
    map.finish();
  } else if constexpr (detail::is_set<U>::value) {
    Set<O> set(out);
    for (const auto& v : value) set.entry(v);
    set.finish();
  } else if constexpr (detail::is_tuple<U>::value) {
    Tuple<O> t(out, "");
    std::apply([&](const auto&... v) { (t.field(v), ...); }, value);
    t.finish();
  } else if constexpr (detail::is_variant<U>::value) {
    std::visit([&](const auto& v) { fmt(out, v); }, value);
  } else if constexpr (detail::is_shared<U>::value || detail::is_unique<U>::value) {
    fmt(out, *value);
  } else {
    static_assert(sizeof(U) == 0, "no debug form for this type: give it a field list or a debug_fmt");
  }
}

template <class T>
std::string to_debug(const T& value) {
  std::string out;
  fmt(out, value);
  return out;
}

}  // namespace rw_core::debug

// Field lists. RW_DEBUG_RECORD(Type, a, b) declares, next to Type, the list
// that prints "Type { a: .., b: .. }"; RW_DEBUG_TUPLE(Type, a) prints
// "Type(..)". The type's name is printed as written (without namespaces).
// Use them in the namespace of the type.
#define RW_DEBUG_PARENS ()
#define RW_DEBUG_EXPAND(...) RW_DEBUG_EXPAND3(RW_DEBUG_EXPAND3(RW_DEBUG_EXPAND3(RW_DEBUG_EXPAND3(__VA_ARGS__))))
#define RW_DEBUG_EXPAND3(...) RW_DEBUG_EXPAND2(RW_DEBUG_EXPAND2(RW_DEBUG_EXPAND2(RW_DEBUG_EXPAND2(__VA_ARGS__))))
#define RW_DEBUG_EXPAND2(...) RW_DEBUG_EXPAND1(RW_DEBUG_EXPAND1(RW_DEBUG_EXPAND1(RW_DEBUG_EXPAND1(__VA_ARGS__))))
#define RW_DEBUG_EXPAND1(...) __VA_ARGS__
#define RW_DEBUG_FIELDS(type, ...) __VA_OPT__(RW_DEBUG_EXPAND(RW_DEBUG_FIELDS_STEP(type, __VA_ARGS__)))
#define RW_DEBUG_FIELDS_STEP(type, first, ...) \
  , ::rw_core::debug::field(#first, &type::first) __VA_OPT__(RW_DEBUG_FIELDS_AGAIN RW_DEBUG_PARENS(type, __VA_ARGS__))
#define RW_DEBUG_FIELDS_AGAIN() RW_DEBUG_FIELDS_STEP
#define RW_DEBUG_RECORD(type, ...)                                                      \
  [[maybe_unused]] constexpr auto debug_record(const type*) {                           \
    return ::rw_core::debug::record(#type, false RW_DEBUG_FIELDS(type, __VA_ARGS__)); \
  }
#define RW_DEBUG_TUPLE(type, ...)                                                      \
  [[maybe_unused]] constexpr auto debug_record(const type*) {                          \
    return ::rw_core::debug::record(#type, true RW_DEBUG_FIELDS(type, __VA_ARGS__)); \
  }
