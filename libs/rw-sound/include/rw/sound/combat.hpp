// The battle sounds: the cue table read from the sound script's declarative
// `Data` table (without running the script), and the names of the voice, hit
// and miss cues of a figure and its weapon.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rw_sound {

// One cue of the sound script.
struct CueDef {
  // Sound file names in script order, each repeated as often as its weight,
  // so a uniform pick honours the weights. Never empty.
  std::vector<std::string> files;
  float volume = 1.0f;
  float fall_off_min = 15.0f;
  float fall_off_max = 100.0f;
  // Atmosphere cues play on the environment bus, the others on effects.
  bool atmo = false;

  bool operator==(const CueDef&) const = default;
};

// The script's cues by lower-cased name; read-only once built.
class CueTable {
 public:
  // Never fails: text it cannot read gives an empty or partial table.
  static CueTable from_script(std::string_view text);

  // Looks the name up lower-cased, exactly (no trimming).
  const CueDef* get(std::string_view name) const;

  const std::map<std::string, CueDef>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  std::map<std::string, CueDef> entries_;
};

namespace cue_script {
// The text between the brace at `open` and its matching closing brace, or
// none when it is unbalanced.
std::optional<std::string_view> balanced(std::string_view text, std::size_t open);
// The number after `key =` in an entry body; none on any failure.
std::optional<float> number_after(std::string_view body, std::string_view key);
// The names a quoted piece stands for: a numbered range ("x1-3") or itself.
std::vector<std::string> expand_ranges(std::string_view piece);
// One entry body; none when it has no readable file list.
std::optional<CueDef> parse_cue(std::string_view body);
}  // namespace cue_script

enum class VoiceEvent : std::uint8_t { Attack = 0, Scream = 1, Die = 2 };

// The event's part of a voice cue name: "attack", "scream", "die".
std::string_view voice_event_text(VoiceEvent event);

// Voice cue names for a figure file name, most specific first.
std::vector<std::string> voice_cues(std::string_view figure, VoiceEvent event);

// The hit and miss cues of a weapon type (1 to 21); none for the others.
std::optional<std::string_view> hit_cue(std::uint16_t weapon_type);
std::optional<std::string_view> miss_cue(std::uint16_t weapon_type);

}  // namespace rw_sound
