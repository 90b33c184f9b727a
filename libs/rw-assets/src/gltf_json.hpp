// Lookups in the JSON chunk of a glTF container, shared by the HD mesh reader
// and the model import.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rw_assets::gltf {

using Json = nlohmann::json;

// An index or count: only an unsigned JSON integer counts.
inline bool is_uint(const Json* v) { return v != nullptr && v->is_number_unsigned(); }

// The member of that key, or null when `object` is not an object or lacks it.
inline const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

inline std::uint64_t uint_or_zero(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  return is_uint(v) ? v->get<std::uint64_t>() : 0;
}

// A JSON number that stays finite when narrowed to f32.
inline std::optional<float> finite_f32(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(d);
}

}  // namespace rw_assets::gltf
