// What the game front asks of the music, as the sound system holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rw/audio/stream.hpp"

namespace rw_sound {

struct MusicState {
  // Events not yet seen by a selection.
  std::vector<rw_audio::stream::MusicEvent> events;
  // The running map's key text.
  std::optional<std::string> map;
  // The fight music to offer.
  std::optional<std::uint32_t> fight_track;
  // The location track (opener, loop) the listener is in.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> region;
  // Time of day, 0 to 1.
  float day_time = 0.5f;
  bool in_game = false;
  bool in_movie = false;
  // Leave out the map's plain, fight and region music.
  bool map_quiet = false;
  bool use_map_plain = true;
};

}  // namespace rw_sound
