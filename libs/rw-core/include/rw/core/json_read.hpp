// The strict record reader for our JSON documents. Text is read into a small
// tree that keeps every member (duplicates too), exact integers up to u64
// and where each value ends; records are then read from it by a field table:
// members in any order or an array of the fields in table order, duplicate
// keys refused, unknown keys skipped or refused per record. Every message
// ends with " at line L column C".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_core::json {

inline constexpr std::size_t kMaxDepth = 128;

struct Node {
  enum class Type : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  std::int64_t i = 0;   // Int: a negative integer
  std::uint64_t u = 0;  // UInt: a non-negative integer
  double f = 0;         // Float
  std::string s;        // String
  std::vector<Node> items;         // array elements, or object member values
  std::vector<std::string> keys;   // object member names, parallel to `items`
  std::size_t end = 0;             // byte offset just past the value

  bool is_number() const { return type == Type::Int || type == Type::UInt || type == Type::Float; }
  double number() const;
};

// The tree of a whole text; syntax errors and nesting deeper than
// `kMaxDepth` fail with kind parse.
Result<Node> parse(std::string_view text);

// A position in the text, as " at line L column C".
std::string position(std::string_view text, std::size_t offset);

// What is being read: the text (for positions) and the node.
struct Input {
  std::string_view text;
  const Node& node;

  Error error(std::string_view message) const;
  Error invalid_type(std::string_view expected) const;
};

// Readers of single values.
Result<float> read_f32(const Input& in);
Result<double> read_f64(const Input& in);
Result<std::uint64_t> read_u64(const Input& in);
Result<std::string> read_string(const Input& in);
Result<bool> read_bool(const Input& in);

template <class T>
struct Field {
  std::string_view name;
  bool required;
  // Stores the value into the record; a defaulted field left out keeps the
  // value the record had before reading.
  Status (*read)(const Input& in, T& out);
};

struct RecordShape {
  std::string_view name;  // "CameraSpec": messages say "struct CameraSpec"
  bool refuse_unknown = false;
};

namespace detail {
// Index of the field each member names (or -1), with the checks made on the
// whole record: form, duplicates, unknown keys, missing required fields
// (the first in table order), array length.
struct Plan {
  std::vector<std::ptrdiff_t> member_field;  // per member (object) or element (array)
  bool array = false;
};
Result<Plan> plan(const Input& in, const RecordShape& shape, const std::vector<std::string_view>& names,
                  const std::vector<bool>& required);
}  // namespace detail

template <class T>
Status read_record(const Input& in, const RecordShape& shape, std::span<const Field<T>> fields, T& out) {
  std::vector<std::string_view> names;
  std::vector<bool> required;
  for (const auto& f : fields) {
    names.push_back(f.name);
    required.push_back(f.required);
  }
  auto p = detail::plan(in, shape, names, required);
  if (!p) return std::move(p).error();
  for (std::size_t m = 0; m < p->member_field.size(); ++m) {
    const std::ptrdiff_t f = p->member_field[m];
    if (f < 0) continue;
    auto r = fields[static_cast<std::size_t>(f)].read(Input{in.text, in.node.items[m]}, out);
    if (!r) return r;
  }
  return {};
}

}  // namespace rw_core::json
