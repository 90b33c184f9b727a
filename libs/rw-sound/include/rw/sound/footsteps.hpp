// The footstep cues of walking figures and the distance between two steps.
#pragma once

#include <string_view>

namespace rw_sound {

// "walk" when the walk flag is set, otherwise the step cue of the figure's
// name: titan, talon, blade or normal.
std::string_view footstep_cue(std::string_view figure, bool walk);

// World units between two footsteps: the tuned "footstep_stride", at least 0.05.
float stride();
// The stride a tuned value gives: at least 0.05, and 0.05 for not-a-number.
float stride_of(float tuned);

}  // namespace rw_sound
