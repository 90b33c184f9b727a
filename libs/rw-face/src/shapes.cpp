#include <algorithm>
#include <cmath>

#include "rw/face/synth.hpp"

namespace rw_face::synth {

const std::array<std::string_view, kShapeCount> kShapeNames = {
    "browDown_L",   "browDown_R",       "browInnerUp_L",    "browInnerUp_R",   "browOuterUp_L",   "browOuterUp_R",
    "cheekPuff_L",  "cheekPuff_R",      "cheekRaiser_L",    "cheekRaiser_R",   "cheekSquint_L",   "cheekSquint_R",
    "eyeBlink_L",   "eyeBlink_R",       "eyeLookDown_L",    "eyeLookDown_R",   "eyeLookIn_L",     "eyeLookIn_R",
    "eyeLookOut_L", "eyeLookOut_R",     "eyeLookUp_L",      "eyeLookUp_R",     "eyeSquint_L",     "eyeSquint_R",
    "eyeWide_L",    "eyeWide_R",        "jawForward",       "jawLeft",         "jawOpen",         "jawRight",
    "mouthClose",   "mouthDimple_L",    "mouthDimple_R",    "mouthFrown_L",    "mouthFrown_R",    "mouthFunnel",
    "mouthLeft",    "mouthLowerDown_L", "mouthLowerDown_R", "mouthPress_L",    "mouthPress_R",    "mouthPucker",
    "mouthRight",   "mouthRollLower",   "mouthRollUpper",   "mouthShrugLower", "mouthShrugUpper", "mouthSmile_L",
    "mouthSmile_R", "mouthStretch_L",   "mouthStretch_R",   "mouthUpperUp_L",  "mouthUpperUp_R",  "noseSneer_L",
    "noseSneer_R",  "tongueTipUp",      "tongueTipOut",     "tongueBackUp",    "tongueOut",
};

std::optional<std::size_t> shape_index(std::string_view name) {
  for (std::size_t i = 0; i < kShapeNames.size(); ++i)
    if (kShapeNames[i] == name) return i;
  return std::nullopt;
}

Ids Ids::resolve() {
  const auto at = [](std::string_view name) { return shape_index(name).value_or(0); };
  Ids ids;
  ids.mouth_press_l = at("mouthPress_L");
  ids.mouth_press_r = at("mouthPress_R");
  ids.mouth_smile_l = at("mouthSmile_L");
  ids.mouth_smile_r = at("mouthSmile_R");
  ids.cheek_squint_l = at("cheekSquint_L");
  ids.cheek_squint_r = at("cheekSquint_R");
  ids.brow_inner_up_l = at("browInnerUp_L");
  ids.brow_inner_up_r = at("browInnerUp_R");
  ids.brow_outer_up_l = at("browOuterUp_L");
  ids.brow_outer_up_r = at("browOuterUp_R");
  ids.eye_blink_l = at("eyeBlink_L");
  ids.eye_blink_r = at("eyeBlink_R");
  ids.eye_look_out_l = at("eyeLookOut_L");
  ids.eye_look_out_r = at("eyeLookOut_R");
  ids.eye_look_in_l = at("eyeLookIn_L");
  ids.eye_look_in_r = at("eyeLookIn_R");
  ids.eye_look_up_l = at("eyeLookUp_L");
  ids.eye_look_up_r = at("eyeLookUp_R");
  ids.eye_look_down_l = at("eyeLookDown_L");
  ids.eye_look_down_r = at("eyeLookDown_R");
  ids.mouth_funnel = at("mouthFunnel");
  ids.mouth_pucker = at("mouthPucker");
  ids.jaw_open = at("jawOpen");
  ids.mouth_close = at("mouthClose");
  return ids;
}

std::pair<float, float> gaze_hold(float x) {
  // std::clamp keeps a NaN, which then carries into both weights.
  const float t = std::clamp(2.0f * (x - 0.5f), 0.0f, 1.0f);
  return {1.0f - t * t * (3.0f - 2.0f * t), t * t};
}

}  // namespace rw_face::synth
