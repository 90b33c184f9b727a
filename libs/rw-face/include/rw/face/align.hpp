// Alignment of phoneme tokens to speech frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "rw/face/features.hpp"
#include "rw/face/g2p.hpp"
#include "rw/face/lipsync.hpp"

namespace rw_face::align {

struct Info {
  float level = 0;  // relative to the clip's reference level
  float low = 0;
  float high = 0;  // share 2500-8000 Hz
  float f1 = 0;    // scaled
  float f2 = 0;
  bool quiet = false;
  bool voiced = false;
  bool closure = false;
  bool dip = false;

  bool operator==(const Info&) const = default;
};

// One record per frame of [0, count); frames beyond the list read as zero,
// dips beyond theirs as false.
std::vector<Info> infos(std::span<const features::Frame> frames, std::size_t count, const lipsync::Levels& levels,
                        float formant_scale, std::span<const bool> dips);

// The window of [start, end) where the lips close: the 7-frame run of the
// lowest summed level for spans of 8 frames or more (earliest on a tie,
// frames beyond `count` add 0), else the span widened to 3 frames.
std::pair<std::size_t, std::size_t> closure_core(std::span<const Info> frames, std::size_t count, std::size_t start,
                                                 std::size_t end);

// The closure windows of the marked MBP tokens with non-empty spans.
std::vector<std::pair<std::size_t, std::size_t>> closure_spans(
    std::span<const g2p::Token> tokens, std::span<const std::pair<std::size_t, std::size_t>> spans,
    std::span<const Info> frames, std::size_t count);

}  // namespace rw_face::align
