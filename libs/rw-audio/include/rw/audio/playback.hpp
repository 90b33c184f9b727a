// The shared vocabulary of audio output (output format, 3-D listener,
// positional gain rule) and the offline renderer that turns decoded audio into
// samples for an output format: channel mapping, then positional gains, then
// linear resampling.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rw/audio/decoded.hpp"
#include "rw/core/result.hpp"

namespace rw_audio::playback {

inline constexpr std::uint32_t kMaxSampleRate = 384000;
inline constexpr std::uint16_t kMaxChannels = 32;
// Neither the mapped nor the resampled buffer may hold more frames.
inline constexpr std::uint64_t kMaxRenderFrames = 268435456;

class OutputFormat {
 public:
  // Sample rate 1 to 384,000, channels 1 to 32.
  static rw_core::Result<OutputFormat> make(std::uint32_t sample_rate, std::uint16_t channels);

  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint16_t channels() const { return channels_; }

  bool operator==(const OutputFormat&) const = default;

 private:
  OutputFormat(std::uint32_t sample_rate, std::uint16_t channels) : sample_rate_(sample_rate), channels_(channels) {}
  std::uint32_t sample_rate_;
  std::uint16_t channels_;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  bool operator==(const Vec3&) const = default;
};

class Listener {
 public:
  // Every component finite, forward and up not zero; both are stored as unit
  // vectors (they need not be perpendicular).
  static rw_core::Result<Listener> make(Vec3 position, Vec3 forward, Vec3 up);

  const Vec3& position() const { return position_; }
  const Vec3& forward() const { return forward_; }
  const Vec3& up() const { return up_; }

  bool operator==(const Listener&) const = default;

 private:
  Listener(Vec3 position, Vec3 forward, Vec3 up) : position_(position), forward_(forward), up_(up) {}
  Vec3 position_, forward_, up_;
};

enum class DistanceModel : std::uint8_t { Inverse = 0, Linear = 1, Reciprocal = 2 };

struct Gains {
  float gain = 1.0f;  // distance factor times volume, 0 or more
  float pan = 0.0f;   // -1 (left) to 1 (right)

  bool operator==(const Gains&) const = default;
};

struct PositionalRule {
  // Inverse: distance of half level; Linear: end of full level.
  float ref_distance = 0;
  // Inverse and Linear: distance of silence; Reciprocal: radius of full level.
  float max_distance = 0;
  float volume = 1;
  DistanceModel model = DistanceModel::Inverse;

  // Gain and pan of a source heard by the listener; allocates nothing and
  // never fails (a source at no finite distance is silent).
  Gains gains(const Listener& listener, const Vec3& source) const;

  bool operator==(const PositionalRule&) const = default;
};

struct RenderRequest {
  OutputFormat format;
  std::optional<Vec3> source;
  std::optional<Listener> listener;
  PositionalRule rule;  // used only when both source and listener are given
};

struct SourceFormat {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;

  bool operator==(const SourceFormat&) const = default;
};

struct RenderedAudio {
  std::vector<std::int16_t> samples;  // interleaved
  SourceFormat source_format;
  std::uint64_t source_frames = 0;  // the input's `frames`
  std::uint64_t frames = 0;         // samples / output channels
  float gain = 1.0f;
  float pan = 0.0f;
  bool positioned = false;
  bool remapped = false;
  bool resampled = false;
  bool frames_mismatch = false;  // the input's `frames` disagrees with its samples
  OutputFormat format;
};

// Renders the input for the request's format.
rw_core::Result<RenderedAudio> render(const DecodedAudio& input, const RenderRequest& request);

// The input's pcm as little-endian 16-bit samples; a trailing odd byte is
// ignored.
std::vector<std::int16_t> samples_i16(const DecodedAudio& input);

}  // namespace rw_audio::playback
