// PENDING(ART_COUNTERS): the art store's load counters (HD textures, HD
// models, converted and raw textures) for the GPU probe's line. Answers 0
// for each until the art store counts its loads.
#pragma once

#include <functional>

#include "rw/render/host/perf.hpp"

namespace rw_render::pending {

perf::ArtLoadCounters art_load_counters();
// Replaces the stand-in's answer (tests); an empty function restores it.
void replace_art_load_counters(std::function<perf::ArtLoadCounters()> source);

}  // namespace rw_render::pending
