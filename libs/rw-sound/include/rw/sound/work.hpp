// The work sounds of workers at their jobs, as cue names of the cue table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rw_sound {

struct WorkCue {
  enum Value : std::uint8_t {
    CutTree = 0,
    CutStone,
    GetOre,
    GetIron,
    GetBronze,
    GetCoal,
    GetFood,
    Build,
    Smith,
    SmithHold,
    Cattle,
    // The fishing job's cue name is the installed game's own and is not
    // known here: it has an empty name, plays nothing and is never found.
    Fisherman,
  };
  static constexpr std::size_t kCount = 12;

  Value value;

  constexpr WorkCue(Value v) : value(v) {}  // NOLINT(google-explicit-constructor)

  // The value whose cue name is exactly `cue` (case-sensitive, no trimming).
  static std::optional<WorkCue> from_cue(std::string_view cue);
  // The cue name in the cue table; empty for `Fisherman`.
  std::string_view cue() const;
  // The value's name, e.g. "CutTree".
  std::string_view debug() const;

  friend constexpr bool operator==(WorkCue a, WorkCue b) { return a.value == b.value; }
};

}  // namespace rw_sound
