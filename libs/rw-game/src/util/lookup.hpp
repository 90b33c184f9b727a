// Lookups in the ordered maps of the catalogues and states.
#pragma once

#include <optional>

namespace rw_game::util {

// The value under the key, or none.
template <class M>
std::optional<typename M::mapped_type> find(const M& map, const typename M::key_type& key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// The value under the key, or null.
template <class M>
const typename M::mapped_type* find_ptr(const M& map, const typename M::key_type& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace rw_game::util
