// Work cue names.
#include "rw/sound/work.hpp"

namespace rw_sound {

namespace {

struct WorkRow {
  std::string_view debug;
  std::string_view cue;
};

constexpr WorkRow kWork[WorkCue::kCount] = {
    {"CutTree", "work_cut_tree"},
    {"CutStone", "work_cut_stone"},
    {"GetOre", "work_get_ore"},
    {"GetIron", "work_get_iron"},
    {"GetBronze", "work_get_bronze"},
    {"GetCoal", "work_get_coal"},
    {"GetFood", "work_get_food"},
    {"Build", "work_build"},
    {"Smith", "work_smithhammer"},
    {"SmithHold", "work_smithhold"},
    {"Cattle", "work_cattlebreeding"},
    {"Fisherman", ""},
};

}  // namespace

std::optional<WorkCue> WorkCue::from_cue(std::string_view cue) {
  if (cue.empty()) return std::nullopt;
  for (std::size_t i = 0; i < kCount; ++i) {
    if (kWork[i].cue == cue) return WorkCue(static_cast<Value>(i));
  }
  return std::nullopt;
}

std::string_view WorkCue::cue() const { return value < kCount ? kWork[value].cue : std::string_view{}; }

std::string_view WorkCue::debug() const { return value < kCount ? kWork[value].debug : std::string_view{}; }

}  // namespace rw_sound
