// JSON helpers shared by the face library's readers: parsing outside text
// with a bounded nesting depth, member lookup, and the number rules (an index
// or count is a non-negative JSON integer, anything else counts as absent).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace rw_face::util {

using Json = nlohmann::json;

// Deepest nesting of arrays and objects that outside text may hold.
inline constexpr std::size_t kMaxJsonDepth = 256;

// The parsed value, or the reader's message (nesting too deep, bytes after
// the value, and zero bytes behind it included).
struct Parsed {
  Json value;
  std::string error;  // empty on success
};
Parsed parse_json(std::string_view text);

// The member `key` of an object; nothing when `value` is no object, lacks the
// key or holds null there.
const Json* member(const Json& value, std::string_view key);
const Json* member(const Json* value, std::string_view key);

// A non-negative JSON integer; anything else (1.0 included) is absent.
std::optional<std::uint64_t> u_of(const Json* value);
// Any JSON number as a double.
std::optional<double> number_of(const Json* value);
// A JSON text.
const std::string* text_of(const Json* value);

}  // namespace rw_face::util
