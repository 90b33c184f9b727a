// The 32-bit integer hash that the wind schedule and the wind noise share
// (the same steps run in the frame shader text, so they must not change).
#pragma once

#include <cstdint>

namespace rw_render::util {

// v ^= v >> 16; v ×= 0x7FEB352D; v ^= v >> 15; v ×= 0x846CA68B (wrapping).
constexpr std::uint32_t hash_steps(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7FEB352Du;
  v ^= v >> 15;
  v *= 0x846CA68Bu;
  return v;
}

// The full hash: the steps above and a final v ^= v >> 16.
constexpr std::uint32_t hash_mix(std::uint32_t v) {
  v = hash_steps(v);
  return v ^ (v >> 16);
}

}  // namespace rw_render::util
