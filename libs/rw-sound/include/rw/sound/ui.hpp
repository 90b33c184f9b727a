// The interface and scripted-object sounds: each cue has the event name by
// which the game's scripts know it and the file it plays.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rw_sound {

struct UiCue {
  static constexpr std::size_t kCount = 106;

  // 0 to 105.
  std::uint8_t value = 0;

  // The cue's sound file, e.g. "ui_default_click.wav"; empty for the city
  // ambience cues 93 to 100, whose names are the installed game's own.
  std::string_view name() const;
  // The script event name, e.g. "kMnuSoundClick"; empty for 93 to 100.
  std::string_view event() const;
  // The cue of a UI sound id (1, 2, 257 to 370); none for ids without a cue.
  static std::optional<UiCue> from_id(std::uint32_t id);

  friend constexpr bool operator==(UiCue a, UiCue b) { return a.value == b.value; }
};

}  // namespace rw_sound
