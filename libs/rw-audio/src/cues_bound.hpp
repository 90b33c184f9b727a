// Cue reading with its size bound as a parameter, so that tests can reach the
// bound with small files.
#pragma once

#include <cstdint>
#include <vector>

#include "rw/audio/cues.hpp"

namespace rw_audio::cues::detail {

rw_core::Result<std::vector<std::uint8_t>> read_cue_bounded(const Vfs& vfs, CueKind kind, std::string_view name,
                                                            const BattleSounds& battle, std::uint64_t max_bytes);

}  // namespace rw_audio::cues::detail
