// Lip-sync analysis: speech samples to a lip track, and the per-frame steps
// it is built from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "rw/face/features.hpp"
#include "rw/face/track.hpp"

namespace rw_face {

// Decoded audio as the audio decoder gives it: interleaved signed 16-bit
// little-endian samples.
struct DecodedAudio {
  std::vector<std::uint8_t> pcm;
  std::uint64_t frames = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
};

// Mono speech samples.
struct Mono {
  std::vector<float> samples;
  std::uint32_t rate = 0;

  static Mono from_decoded(const DecodedAudio& audio);
};

namespace lipsync {

// Per-clip levels: [0] the reference level in dB, [2] the silence gate in dB.
struct Levels {
  std::array<float, 3> values{};

  float reference() const { return values[0]; }
  float gate() const { return values[2]; }
};

struct Analysis {
  LipTrack track;
};

// The analysis of one clip, guided by the spoken line's text when known.
Analysis analyse_with_text(const Mono& mono, std::uint64_t source_hash, const std::optional<std::string>& text);

// The viseme code of a frame without text guidance; `formant_scale` divides
// the formants.
std::uint8_t classify_frame(const features::Frame& frame, const Levels& levels, float formant_scale);

// For each block j of [first, end): the mean of values[j b, min((j + 1) b,
// limit)); 0 for an empty block or one reaching beyond the list.
std::vector<float> block_means(std::span<const float> values, std::size_t first, std::size_t end, std::size_t b,
                               std::size_t limit);

// Timed classes (start, count, class) on the fine grid to segments in
// frames of `hop` grid positions; rest is dropped. The level comes from the
// mean of `strength` over the span, cut at `length`.
std::vector<track::Segment> segments(std::span<const std::tuple<std::uint32_t, std::uint32_t, std::uint8_t>> timed,
                                     std::uint32_t hop, std::span<const float> strength, std::size_t length);

// The five-frame majority filter; closed lips (code 1) are kept.
std::vector<std::uint8_t> majority_filter(std::span<const std::uint8_t> codes);

// Dip flags of frames [first, end): the level lies 18 dB below the loudest
// frame of the twelve before it and of the twelve after it.
std::vector<bool> dips(std::span<const float> levels, std::size_t first, std::size_t end);

}  // namespace lipsync
}  // namespace rw_face
