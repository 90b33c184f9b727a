#include "rw/sound/spatial.hpp"

#include "rw/audio/spatial.hpp"

namespace rw_sound::spatial {

using rw_audio::playback::DistanceModel;
using rw_audio::playback::PositionalRule;

PositionalRule rule_for(const rw_audio::spatial::CueSpatial& spatial, bool standard_camera) {
  rw_audio::spatial::CueSpatial settings = spatial;
  if (standard_camera) {
    if (auto camera = rw_audio::spatial::CueSpatial::standard_camera(spatial.volume())) settings = *camera;
  }
  if (auto rule = settings.rule()) return *rule;
  return PositionalRule{1.0f, 4096.0f, 1.0f, DistanceModel::Inverse};
}

}  // namespace rw_sound::spatial
