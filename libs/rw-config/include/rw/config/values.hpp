// Resolved tuning values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "rw/config/keys.hpp"

namespace rw_config::values {

// Variants in kind order: f32, f32 list, integer, boolean, text.
using Value = std::variant<float, std::vector<float>, std::int64_t, bool, std::string>;

inline keys::Kind kind_of(const Value& v) { return static_cast<keys::Kind>(v.index()); }

Value value_of_default(const keys::Default& d);

class Config {
 public:
  // Every schema key with its default.
  static Config defaults();

  // Stores the value when it has the key's kind (and a list the default's
  // length, and a number within the key's range); false otherwise.
  bool set(const keys::Key& key, Value value);

  const Value* find(const keys::Key& key) const;
  std::int64_t integer(const keys::Key& key) const;
  std::vector<float> f32_list(const keys::Key& key) const;

  const std::map<std::pair<std::uint8_t, std::string>, Value>& entries() const { return entries_; }

 private:
  std::map<std::pair<std::uint8_t, std::string>, Value> entries_;
};

// The shortest decimal that reads back as the same float, without exponent
// or trailing ".0"; "0" for infinities and not-a-number.
std::string render_f32(float v);

// Why a number breaks the key's range, or empty when it does not.
std::string range_problem(const keys::Key& key, double v, std::string_view written);

}  // namespace rw_config::values
