#include "rw/audio/spatial.hpp"

#include <cmath>

namespace rw_audio::spatial {
namespace {
using rw_core::Error;
using rw_core::ErrorKind;
}  // namespace

rw_core::Result<CueSpatial> CueSpatial::make(float volume, float falloff_min, float falloff_max) {
  // -0.0 is not below zero and passes.
  if (!std::isfinite(volume) || volume < 0.0f)
    return Error(ErrorKind::Schema, "cue spatial: volume must be finite and non-negative");
  if (!std::isfinite(falloff_min) || !(falloff_min > 0.0f))
    return Error(ErrorKind::Schema, "cue spatial: falloff_min must be positive and finite");
  if (!std::isfinite(falloff_max) || !(falloff_max > falloff_min))
    return Error(ErrorKind::Schema, "cue spatial: falloff_max must exceed falloff_min");
  return CueSpatial(volume, falloff_min, falloff_max);
}

rw_core::Result<CueSpatial> CueSpatial::standard_camera(float volume) { return make(volume, 10.0f, 70.0f); }

rw_core::Result<playback::PositionalRule> CueSpatial::rule() const { return rule_with(playback::DistanceModel::Inverse); }

rw_core::Result<playback::PositionalRule> CueSpatial::rule_with(playback::DistanceModel model) const {
  const playback::PositionalRule rule{falloff_min_, falloff_max_, volume_, model};
  if (!(rule.ref_distance > 0.0f) || !std::isfinite(rule.ref_distance))
    return Error(ErrorKind::Schema, "positional rule: ref_distance must be positive and finite");
  if (!std::isfinite(rule.max_distance) || !(rule.max_distance > rule.ref_distance))
    return Error(ErrorKind::Schema, "positional rule: max_distance must exceed ref_distance");
  if (!std::isfinite(rule.volume) || rule.volume < 0.0f)
    return Error(ErrorKind::Schema, "positional rule: volume must be finite and non-negative");
  return rule;
}

}  // namespace rw_audio::spatial
