// Footstep cue names and the stride between two steps.
#include "rw/sound/footsteps.hpp"

#include <cmath>
#include <string>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"
#include "rw/core/text.hpp"

namespace rw_sound {

std::string_view footstep_cue(std::string_view figure, bool walk) {
  if (walk) return "walk";
  std::string name = rw_core::ascii_lower(figure);
  if (name.find("titan") != std::string::npos) return "step_titan";
  if (name.find("talon") != std::string::npos) return "step_talon";
  if (name.find("blade") != std::string::npos) return "step_blade";
  return "step_normal";
}

float stride_of(float tuned) {
  constexpr float kLeast = 0.05f;
  if (std::isnan(tuned) || !(tuned > kLeast)) return kLeast;
  return tuned;
}

float stride() { return stride_of(rw_config::f32(rw_config::keys::audio::footstep_stride)); }

}  // namespace rw_sound
