// Ogg Opus: whole-payload decoding and an incremental stream that hands the
// audio out in pieces. Output is always 48,000 Hz interleaved 16-bit PCM.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "rw/audio/decoded.hpp"
#include "rw/core/result.hpp"

namespace rw_audio::opus {

using Bytes = std::span<const std::uint8_t>;

// The sample rate of everything decoded here.
inline constexpr std::uint32_t kSampleRate = 48000;

// "OggS" at the start and "OpusHead" within the first 400 bytes.
bool is_ogg_opus(Bytes payload);

enum class ChannelLayout : std::uint16_t { Mono = 1, Stereo = 2 };

// The head's channel count as a layout; other counts are unsupported.
rw_core::Result<ChannelLayout> channels_of(std::uint8_t head_channels);

// The parse error "opus: " + message.
rw_core::Error parse_err(std::string_view message);

// Decodes the whole payload (at most an hour of audio), with the head's
// pre-skip removed and the end cut at the end-of-stream granule position.
rw_core::Result<DecodedAudio> decode_opus(Bytes payload);

// Incremental decoding. The stream reads the payload it was opened on for its
// whole life: the bytes must outlive it.
class Stream {
 public:
  static rw_core::Result<Stream> open(Bytes payload);

  Stream(Stream&&) noexcept;
  Stream& operator=(Stream&&) noexcept;
  ~Stream();

  // Decodes whole packets until at least `frames` frames were collected or
  // the stream ends; none when nothing is left (or `frames` is 0). A piece may
  // exceed the request by up to one packet. After an error the stream's
  // position is unspecified; drop it.
  rw_core::Result<std::optional<DecodedAudio>> read(std::uint64_t frames);

  // The granule position of the end-of-stream packet, once decoded.
  std::optional<std::uint64_t> end_granule() const;
  // Frames still to drop from the front.
  std::uint64_t pre_skip_left() const;
  // Frames handed out so far.
  std::uint64_t delivered() const;
  std::uint64_t pre_skip() const;
  std::uint16_t channels() const;

 private:
  struct State;
  explicit Stream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace rw_audio::opus
