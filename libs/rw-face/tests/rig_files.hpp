// A valid face rig as a JSON value, written by the test side, for the rig
// and override tests to change field by field.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace rw_face::testing {

inline nlohmann::json landmark_json(float x) {
  return {{"pos", {x, 0.5, -1}}, {"uv", {0.25, 0.75}}, {"confidence", 0.9}};
}

inline nlohmann::json rig_json() {
  nlohmann::json marks = nlohmann::json::object();
  const char* names[] = {"nose_tip",  "chin",      "mouth_centre", "mouth_left", "mouth_right",
                         "upper_lip", "lower_lip", "eye_left",     "eye_right",  "jaw_pivot"};
  float x = 0;
  for (const char* n : names) marks[n] = landmark_json(x += 0.125f);
  return {{"version", 1},
          {"mesh", "pcm_head_a"},
          {"source_hash", 18446744073709551615ull},
          {"face_submesh", 2},
          {"face_texture", "pcm_face_a"},
          {"frame", {{"right", {1, 0, 0}}, {"up", {0, 0, 1}}, {"forward", {0, -1, 0}}}},
          {"head_width", 0.3},
          {"landmarks", marks},
          {"overlays",
           {{"mouth_uv_centre", {0.5, 0.6}},
            {"mouth_uv_half_width", {0.1, 0}},
            {"mouth_uv_down", {0, 0.05}},
            {"eye_left_uv", {0.3, 0.4, 0.02}},
            {"eye_right_uv", {0.7, 0.4, 0.02}},
            {"lid_colour", {0.5, 0.4, 0.3}},
            {"lip_colour", {0.7, 0.3, 0.3}}}},
          {"tuning", {{"jaw_degrees", 12}, {"wide", 1}, {"round", 1}, {"close", 1}, {"tuck", 0.5}, {"brow", 1}}},
          {"finder_version", 6}};
}

inline std::string rig_text() { return rig_json().dump(); }

}  // namespace rw_face::testing
