// A sound cue's spatial settings and the positional rule they give.
#pragma once

#include "rw/audio/playback.hpp"
#include "rw/core/result.hpp"

namespace rw_audio::spatial {

class CueSpatial {
 public:
  // Volume finite and not negative; falloff_min positive and finite;
  // falloff_max finite and above falloff_min.
  static rw_core::Result<CueSpatial> make(float volume, float falloff_min, float falloff_max);
  // Fall-off from 10 to 70 with the given volume.
  static rw_core::Result<CueSpatial> standard_camera(float volume);

  // The Inverse rule of these settings.
  rw_core::Result<playback::PositionalRule> rule() const;
  // ref_distance falloff_min, max_distance falloff_max, the cue's volume.
  rw_core::Result<playback::PositionalRule> rule_with(playback::DistanceModel model) const;

  float volume() const { return volume_; }
  float falloff_min() const { return falloff_min_; }
  float falloff_max() const { return falloff_max_; }

  bool operator==(const CueSpatial&) const = default;

 private:
  CueSpatial(float volume, float falloff_min, float falloff_max)
      : volume_(volume), falloff_min_(falloff_min), falloff_max_(falloff_max) {}
  float volume_, falloff_min_, falloff_max_;
};

}  // namespace rw_audio::spatial
