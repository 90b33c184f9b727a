// Face overrides: per-head corrections of the face conversion (force a head
// in or out, move or re-weight landmarks, change the tuning, switch the
// painted mouth off, adjust the fitted eyeballs), read from the user's file
// and from the built-in table, merged, and applied to a rig.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "rw/core/result.hpp"
#include "rw/face/rig.hpp"

namespace rw_face {

struct LandmarkEdit {
  std::optional<Vec3> pos;
  std::optional<Vec2> uv;
  std::optional<float> confidence;  // clamped into 0..1 when applied

  bool operator==(const LandmarkEdit&) const = default;
};

struct TuningEdit {
  std::optional<float> jaw_degrees;
  std::optional<float> wide;
  std::optional<float> round;
  std::optional<float> close;
  std::optional<float> tuck;
  std::optional<float> brow;

  bool operator==(const TuningEdit&) const = default;
};

struct EyeballEdit {
  std::optional<float> back;    // finite, -0.5 to 0.5
  std::optional<float> medial;  // finite, -0.5 to 0.5
  std::optional<float> scale;   // finite, 0.5 to 1.5

  bool operator==(const EyeballEdit&) const = default;
};

struct Override {
  std::optional<bool> reject;                     // true: never rig the head
  std::optional<bool> include;                    // true: rig it whatever the coverage checks say
  std::optional<std::string> reason;              // shown with a rejection
  std::optional<bool> mouth_overlay;              // false: the painted mouth is switched off
  std::map<std::string, LandmarkEdit> landmarks;  // by landmark name
  TuningEdit tuning;
  std::map<std::string, EyeballEdit> eyeballs;  // "left", "right"

  // Reads one override text; every failure is kind parse "face override: ...".
  static rw_core::Result<Override> from_json(std::string_view text);
  // JSON without white space: every key in written order, unset values as
  // null, map entries by key. The conversion hashes this text.
  std::string to_compact_json() const;
  // The record notation of the override, equal for equal overrides.
  std::string debug_text() const;

  // Lays `user` over this override: set values replace, map entries merge
  // key by key and value by value.
  void merge(const Override& user);

  // Edits the rig: landmark edits, tuning, eyeball checks, the mouth overlay,
  // then a write and read back so the result passes every rig check. On
  // failure the rig is left as it was.
  rw_core::Status apply(FaceRig& rig) const;

  // The edit of side 0 (left) or 1 (right) when it sets at least one value.
  std::optional<EyeballEdit> eyeball(std::size_t side) const;

  bool operator==(const Override&) const = default;
};

namespace overrides {

// The head's built-in override (an empty one when the table has none) with
// the user's text, when given, laid over it. Fails with the user text's
// reading error, or "built-in overrides: ..." (kind parse) when the built-in
// table does not read.
rw_core::Result<Override> resolve(std::string_view head, const std::optional<std::string>& user_text);

// The built-in table: a JSON object of head name to override record.
std::string_view built_in_text();
rw_core::Result<std::map<std::string, Override>> load_built_in(std::string_view text);

// Replaces the built-in table's text (tests); std::nullopt restores the shipped one.
void replace_built_in_text(std::optional<std::string> text);

}  // namespace overrides
}  // namespace rw_face
