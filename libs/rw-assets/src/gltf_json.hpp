// Lookups in the JSON chunk of a glTF container, shared by the HD mesh reader
// and the model import.
#pragma once

#include <cstdint>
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

}  // namespace rw_assets::gltf
