// Face rigs: where the face of one game head lies (its axes and width, ten
// named landmarks, the painted mouth and eyes on the face texture and the
// per-head tuning of the face animation), and the JSON text they are stored in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rw/core/result.hpp"

namespace rw_face {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;

// The head's axes in the mesh's space.
struct FaceFrame {
  Vec3 right{};
  Vec3 up{};
  Vec3 forward{};

  bool operator==(const FaceFrame&) const = default;
};

struct Landmark {
  Vec3 pos{};              // position in the head mesh's space
  std::optional<Vec2> uv;  // texture coordinate on the face texture
  float confidence = 0;    // 0 to 1 as the finder writes it; not checked on reading

  bool operator==(const Landmark&) const = default;
};

// The ten landmarks, in their written order.
inline constexpr std::size_t kLandmarkCount = 10;
inline constexpr std::array<std::string_view, kLandmarkCount> kLandmarkNames = {
    "nose_tip",  "chin",      "mouth_centre", "mouth_left", "mouth_right",
    "upper_lip", "lower_lip", "eye_left",     "eye_right",  "jaw_pivot"};

struct Landmarks {
  Landmark nose_tip;
  Landmark chin;
  Landmark mouth_centre;
  Landmark mouth_left;
  Landmark mouth_right;
  Landmark upper_lip;
  Landmark lower_lip;
  Landmark eye_left;
  Landmark eye_right;
  Landmark jaw_pivot;

  // The landmark of one of the ten names (exact bytes), or nullptr.
  Landmark* find(std::string_view name);
  const Landmark* find(std::string_view name) const;
  // By position in `kLandmarkNames`.
  Landmark& at(std::size_t i);
  const Landmark& at(std::size_t i) const;

  bool operator==(const Landmarks&) const = default;
};

// Where the painted mouth and eyes lie on the face texture.
struct Overlays {
  Vec2 mouth_uv_centre{};
  Vec2 mouth_uv_half_width{};  // centre to a mouth corner; zero turns the mouth overlay off
  Vec2 mouth_uv_down{};
  Vec3 eye_left_uv{};  // u, v and a value of the finder's own
  Vec3 eye_right_uv{};
  Vec3 lid_colour{};
  Vec3 lip_colour{};

  bool operator==(const Overlays&) const = default;
};

// Per-head factors of the face animation.
struct Tuning {
  float jaw_degrees = 0;
  float wide = 0;
  float round = 0;
  float close = 0;
  float tuck = 0;
  float brow = 0;

  bool operator==(const Tuning&) const = default;
};

// The only rig file version read and written.
inline constexpr std::uint32_t kFaceRigVersion = 1;

struct FaceRig {
  std::uint32_t version = kFaceRigVersion;
  std::string mesh;                // the head's mesh name
  std::uint64_t source_hash = 0;   // hash of the head's mesh file
  std::uint64_t face_submesh = 0;  // the submesh that carries the face
  std::optional<std::string> face_texture;
  FaceFrame frame;
  float head_width = 0;
  Landmarks landmarks;
  std::optional<Overlays> overlays;
  Tuning tuning;
  std::uint32_t finder_version = 0;

  // Reads a rig text and checks it: JSON faults are kind parse "facerig: ...",
  // another version kind unsupported, a non-finite landmark position or a
  // head width that is not finite and positive kind schema.
  static rw_core::Result<FaceRig> from_json(std::string_view text);
  // The written form: two-space pretty JSON, keys in declaration order,
  // absent and non-finite values as null, no line break at the end.
  rw_core::Result<std::string> to_json() const;

  bool operator==(const FaceRig&) const = default;
};

}  // namespace rw_face
