// PENDING(MUSIC): the music director. It holds the music library and the
// current state; its update chooses nothing yet.
#pragma once

#include <cstdint>

#include "rw/audio/stream.hpp"
#include "rw/sound/music.hpp"

namespace rw_sound {

class Director {
 public:
  Director(rw_audio::stream::StreamLibrary library, std::uint64_t seed)
      : library(std::move(library)), rng(seed) {}

  // PENDING(MUSIC): does nothing.
  void update(std::uint64_t /*clock_ms*/) {}

  rw_audio::stream::StreamLibrary library;
  MusicState state;
  std::uint64_t rng;
};

}  // namespace rw_sound
