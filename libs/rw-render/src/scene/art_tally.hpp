// Helpers of the art store's texture loading shared by its source files: the
// load timer, the saturating tally updates and the converter's key verdicts
// as texture verdicts.
#pragma once

#include <chrono>
#include <cstdint>

#include "rw/image/ktx2.hpp"
#include "rw/render/scene/texture.hpp"
#include "util/math.hpp"

namespace rw_render::art::tally {

using Clock = std::chrono::steady_clock;

inline std::uint64_t nanos_since(Clock::time_point start) {
  const auto d = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  return d < 0 ? 0 : static_cast<std::uint64_t>(d);
}

// One more texture in `count`, its size added to `sum`.
inline void add_to(std::uint32_t& count, std::uint64_t& sum, std::uint64_t size) {
  count = util::saturating_add(count, std::uint32_t{1});
  sum = util::saturating_add(sum, size);
}

inline void add_time(std::uint64_t& nanos, std::uint64_t elapsed) { nanos = util::saturating_add(nanos, elapsed); }

// The converter's verdicts; its "sheet" is a purely translucent texture.
inline scene::TexelVerdicts from_key(const rw_image::KeyVerdicts& key) {
  scene::TexelVerdicts v;
  v.opaque = key.opaque;
  v.blended = key.sheet;
  v.cut_out = key.cutout;
  v.ground_decal_sheet = key.ground_decal_sheet;
  v.black_sheet = key.black_sheet;
  return v;
}

}  // namespace rw_render::art::tally
