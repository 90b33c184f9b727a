// The one formatter of "debug text": the record notation in which hashes,
// snapshots and diagnostics print values.
//
//   Name { field: value, other: [1, 2] }    a record (just "Name" with no fields)
//   Name(a, b)                              a tuple record, Some(x), None
//   [a, b]  {k: v}  {a, b}                  lists, maps, sets
//   "text"  'c'  1.0  1e-7  true            strings, chars, floats, booleans
//
// Because text printed here feeds hashes and files, every value goes through
// the functions of this header; nothing else formats debug text.
//
// A type takes part by providing, next to it, a free function found by
// argument-dependent lookup:
//   void debug_fmt(std::string& out, const MyType& value);
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace rw_core::debug {

// Text written as it stands (an enum variant name, a pre-formatted value).
struct Raw {
  std::string_view text;
};

void write_str(std::string& out, std::string_view text);  // "..." with escapes
void write_char(std::string& out, char32_t c);            // '.' with escapes
void write_f64(std::string& out, double value);           // debug form: 1.0, 0.1, 1e16, 1e-5, NaN, inf
void write_f32(std::string& out, float value);
void write_display_f64(std::string& out, double value);   // display form: 1, 0.1, 100000000000000000000
void write_display_f32(std::string& out, float value);
void write_u64(std::string& out, std::uint64_t value);
void write_i64(std::string& out, std::int64_t value);

template <class T>
void fmt(std::string& out, const T& value);

namespace detail {
template <class T>
concept HasAdl = requires(std::string& out, const T& v) { debug_fmt(out, v); };
template <class T>
concept HasMember = requires(std::string& out, const T& v) { v.debug_fmt(out); };
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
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
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};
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
class Struct {
 public:
  Struct(std::string& out, std::string_view name) : out_(out) { out_ += name; }
  template <class T>
  Struct& field(std::string_view name, const T& value) {
    out_ += first_ ? " { " : ", ";
    first_ = false;
    out_ += name;
    out_ += ": ";
    fmt(out_, value);
    return *this;
  }
  void finish() {
    if (!first_) out_ += " }";
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// Tuple record: Name(a, b), or Name alone.
class Tuple {
 public:
  Tuple(std::string& out, std::string_view name) : out_(out) { out_ += name; }
  template <class T>
  Tuple& field(const T& value) {
    out_ += first_ ? "(" : ", ";
    first_ = false;
    fmt(out_, value);
    return *this;
  }
  void finish() {
    if (!first_) out_ += ')';
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// A bracketed sequence of entries: [a, b] for lists, {a, b} for sets.
class Seq {
 public:
  Seq(std::string& out, char open, char close) : out_(out), close_(close) { out_ += open; }
  template <class T>
  Seq& entry(const T& value) {
    if (!first_) out_ += ", ";
    first_ = false;
    fmt(out_, value);
    return *this;
  }
  void finish() { out_ += close_; }

 private:
  std::string& out_;
  char close_;
  bool first_ = true;
};

// [a, b]
class List : public Seq {
 public:
  explicit List(std::string& out) : Seq(out, '[', ']') {}
};

// {a, b}
class Set : public Seq {
 public:
  explicit Set(std::string& out) : Seq(out, '{', '}') {}
};

// {k: v, k: v}
class Map {
 public:
  explicit Map(std::string& out) : out_(out) { out_ += '{'; }
  template <class K, class V>
  Map& entry(const K& key, const V& value) {
    if (!first_) out_ += ", ";
    first_ = false;
    fmt(out_, key);
    out_ += ": ";
    fmt(out_, value);
    return *this;
  }
  void finish() { out_ += '}'; }

 private:
  std::string& out_;
  bool first_ = true;
};

template <class T>
void fmt(std::string& out, const T& value) {
  using U = std::remove_cvref_t<T>;
  if constexpr (detail::HasAdl<U>) {
    debug_fmt(out, value);
  } else if constexpr (detail::HasMember<U>) {
    value.debug_fmt(out);
  } else if constexpr (std::is_same_v<U, Raw>) {
    out += value.text;
  } else if constexpr (std::is_same_v<U, bool>) {
    out += value ? "true" : "false";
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
      Tuple(out, "Some").field(*value).finish();
    } else {
      out += "None";
    }
  } else if constexpr (detail::is_vector<U>::value) {
    List list(out);
    for (const auto& v : value) list.entry(v);
    list.finish();
  } else if constexpr (detail::is_map<U>::value) {
    Map map(out);
    for (const auto& [k, v] : value) map.entry(k, v);
    map.finish();
  } else if constexpr (detail::is_set<U>::value) {
    Set set(out);
    for (const auto& v : value) set.entry(v);
    set.finish();
  } else if constexpr (detail::is_pair<U>::value) {
    Tuple(out, "").field(value.first).field(value.second).finish();
  } else if constexpr (detail::is_shared<U>::value || detail::is_unique<U>::value) {
    fmt(out, *value);
  } else {
    static_assert(sizeof(U) == 0, "no debug form for this type: give it a debug_fmt");
  }
}

template <class T>
std::string to_debug(const T& value) {
  std::string out;
  fmt(out, value);
  return out;
}

}  // namespace rw_core::debug
