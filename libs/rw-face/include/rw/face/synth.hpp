// The face shape list and the viseme pose library: the names of the blendshapes
// that HD heads carry, and for each mouth class the shapes it moves, how far it
// opens the jaw and how fast its shapes come and go.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/face/track.hpp"

namespace rw_face::synth {

// The 59 face shapes, by position: 0 to 54 the expression shapes, 55 to 58
// the tongue shapes.
inline constexpr std::size_t kShapeCount = 59;
extern const std::array<std::string_view, kShapeCount> kShapeNames;

// The position of a shape name in the list (exact bytes, case counts), or nothing.
std::optional<std::size_t> shape_index(std::string_view name);

// The positions of the shapes that the face animation addresses directly.
struct Ids {
  std::size_t mouth_press_l = 0;
  std::size_t mouth_press_r = 0;
  std::size_t mouth_smile_l = 0;
  std::size_t mouth_smile_r = 0;
  std::size_t cheek_squint_l = 0;
  std::size_t cheek_squint_r = 0;
  std::size_t brow_inner_up_l = 0;
  std::size_t brow_inner_up_r = 0;
  std::size_t brow_outer_up_l = 0;
  std::size_t brow_outer_up_r = 0;
  std::size_t eye_blink_l = 0;
  std::size_t eye_blink_r = 0;
  std::size_t eye_look_out_l = 0;
  std::size_t eye_look_out_r = 0;
  std::size_t eye_look_in_l = 0;
  std::size_t eye_look_in_r = 0;
  std::size_t eye_look_up_l = 0;
  std::size_t eye_look_up_r = 0;
  std::size_t eye_look_down_l = 0;
  std::size_t eye_look_down_r = 0;
  std::size_t mouth_funnel = 0;
  std::size_t mouth_pucker = 0;
  std::size_t jaw_open = 0;
  std::size_t mouth_close = 0;

  // Each field looked up by its shape's name (a name not found gives 0).
  static Ids resolve();

  bool operator==(const Ids&) const = default;
};

// The pose of one mouth class.
struct ClassPose {
  // (shape position, weight at full articulation 0..1), ascending by position.
  std::vector<std::pair<std::size_t, float>> shapes;
  float jaw = 0;       // jaw opening 0 (closed) to 1 (widest)
  float strength = 0;  // dominance 0 to 2
  float rise = 0;      // seconds the shapes take to arrive
  float fall = 0;      // seconds they take to leave after the middle of the sound
  track::Class class_;

  bool operator==(const ClassPose&) const = default;
};

struct PoseLibrary {
  std::vector<ClassPose> classes;  // one per class, in class order
  ClassPose rest;                  // a copy of the pose of "rest"
  Ids ids;

  // Reads a library text; every failure is kind parse with one line "visemes: ...".
  static rw_core::Result<PoseLibrary> parse(std::string_view text);
  // The library built into the programs, parsed afresh on every call.
  static rw_core::Result<PoseLibrary> builtin();
  // The text of the built-in library.
  static std::string_view builtin_text();

  bool operator==(const PoseLibrary&) const = default;
};

// The gaze-hold curve: (hold weight, ease weight) for x; x <= 0.5 gives
// (1, 0), x >= 1 gives (0, 1).
std::pair<float, float> gaze_hold(float x);

}  // namespace rw_face::synth
