// MPEG audio frame headers: ID3v2 tag sizes, header fields, frame lengths and
// the search for the first frame that a second header confirms.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace rw_audio {

struct FrameParams {
  std::uint32_t bit_rate = 0;           // kbit/s
  std::uint32_t sample_rate = 0;        // Hz
  std::uint32_t samples_per_frame = 0;  // 384, 1152 or 576
  std::uint8_t channel_mode = 0;        // top two bits of header byte 3
  std::uint8_t version = 0;             // 0 MPEG-2.5, 1 MPEG-2, 2 MPEG-1
  std::uint8_t layer = 0;               // 0 Layer I, 1 Layer II, 2 Layer III
  bool has_crc = false;
  std::uint8_t padding = 0;  // 0 or 1

  bool operator==(const FrameParams&) const = default;
};

struct Framing {
  bool frame_found = false;
  std::uint64_t frame_offset = 0;  // meaningful only when found

  bool operator==(const Framing&) const = default;
};

namespace mpeg {

using Bytes = std::span<const std::uint8_t>;

// Four 7-bit bytes, most significant first; none when a top bit is set.
std::optional<std::uint32_t> syncsafe(std::span<const std::uint8_t, 4> bytes);

// The header at `position`; none when there is no valid header there.
std::optional<FrameParams> frame_parameters(Bytes payload, std::uint64_t position);

// The frame's length in bytes, header included.
std::uint32_t frame_length(const FrameParams& frame);

// The first position from `start` on whose header is followed by a second
// valid header one frame later.
std::optional<std::uint64_t> scan_sync(Bytes payload, std::uint64_t start);

// The first confirmed frame, searched after a leading ID3v2 tag when there is
// one (and then from the start when nothing follows the tag).
Framing framing(Bytes payload);

// framing's offset, when a frame was found.
std::optional<std::uint64_t> frame_offset(Bytes payload);

}  // namespace mpeg
}  // namespace rw_audio
