// The positional rule of a cue's voices.
#pragma once

#include "rw/audio/playback.hpp"

namespace rw_audio::spatial {
class CueSpatial;
}

namespace rw_sound::spatial {

// The cue's rule (inverse distance); with `standard_camera` the standard
// camera's fall-off at the cue's volume, when that is valid. A rule that
// cannot be made falls back to 1 / 4096 / volume 1, inverse.
rw_audio::playback::PositionalRule rule_for(const rw_audio::spatial::CueSpatial& spatial, bool standard_camera);

}  // namespace rw_sound::spatial
