#include "rw/audio/mpeg.hpp"

#include "util/bytes.hpp"
#include "util/id3.hpp"

namespace rw_audio::mpeg {
namespace {

// Bit rates in kbit/s by bit-rate index (index 0, free format, is refused).
constexpr std::uint16_t kMpeg1Layer1[16] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0};
constexpr std::uint16_t kMpeg1Layer2[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
constexpr std::uint16_t kMpeg1Layer3[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr std::uint16_t kMpeg2Layer1[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0};
constexpr std::uint16_t kMpeg2Layer23[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};

// Sample rates by version (MPEG-2.5, MPEG-2, MPEG-1) and sample-rate index.
// MPEG-2.5 runs at half the MPEG-2 rates; its frame lengths follow from them.
constexpr std::uint32_t kSampleRates[3][3] = {
    {11025, 12000, 8000},
    {22050, 24000, 16000},
    {44100, 48000, 32000},
};

}  // namespace

std::optional<std::uint32_t> syncsafe(std::span<const std::uint8_t, 4> b) {
  if ((b[0] | b[1] | b[2] | b[3]) & 0x80) return std::nullopt;
  return static_cast<std::uint32_t>(b[0]) << 21 | static_cast<std::uint32_t>(b[1]) << 14 |
         static_cast<std::uint32_t>(b[2]) << 7 | static_cast<std::uint32_t>(b[3]);
}

std::optional<FrameParams> frame_parameters(Bytes payload, std::uint64_t position) {
  if (position >= payload.size() || payload.size() - position < 4) return std::nullopt;
  const std::uint8_t* h = payload.data() + position;
  if (h[0] != 0xFF || h[1] < 0xE0) return std::nullopt;
  const unsigned version_bits = (h[1] >> 3) & 3;
  const unsigned layer_bits = (h[1] >> 1) & 3;
  const unsigned rate_index = h[2] >> 4;
  const unsigned sr_index = (h[2] >> 2) & 3;
  if (version_bits == 1 || layer_bits == 0 || rate_index == 0 || rate_index == 15 || sr_index == 3) return std::nullopt;

  FrameParams f;
  f.version = version_bits == 0 ? 0 : version_bits == 2 ? 1 : 2;
  f.layer = static_cast<std::uint8_t>(3 - layer_bits);  // bits 11 Layer I, 10 Layer II, 01 Layer III
  const bool mpeg1 = f.version == 2;
  const std::uint16_t* table = mpeg1 ? (f.layer == 0   ? kMpeg1Layer1
                                        : f.layer == 1 ? kMpeg1Layer2
                                                       : kMpeg1Layer3)
                                     : (f.layer == 0 ? kMpeg2Layer1 : kMpeg2Layer23);
  f.bit_rate = table[rate_index];
  if (f.bit_rate == 0) return std::nullopt;
  f.sample_rate = kSampleRates[f.version][sr_index];
  f.samples_per_frame = f.layer == 0 ? 384 : (f.layer == 2 && !mpeg1) ? 576 : 1152;
  f.channel_mode = static_cast<std::uint8_t>(h[3] >> 6);
  f.has_crc = (h[1] & 1) == 0;
  f.padding = static_cast<std::uint8_t>((h[2] >> 1) & 1);
  return f;
}

std::uint32_t frame_length(const FrameParams& f) {
  if (f.sample_rate == 0) return 0;
  const std::uint64_t rate = f.bit_rate, hz = f.sample_rate;
  if (f.layer == 0) return static_cast<std::uint32_t>((12000 * rate / hz + f.padding) * 4);
  const std::uint64_t coefficient = (f.layer == 2 && f.version != 2) ? 72000 : 144000;
  return static_cast<std::uint32_t>(coefficient * rate / hz + f.padding);
}

std::optional<std::uint64_t> scan_sync(Bytes payload, std::uint64_t start) {
  for (std::uint64_t p = start; p < payload.size(); ++p) {
    if (payload[p] != 0xFF) continue;
    const auto first = frame_parameters(payload, p);
    if (!first) continue;
    const std::uint32_t length = frame_length(*first);
    if (length == 0) continue;
    const auto second = frame_parameters(payload, p + length);
    if (!second || frame_length(*second) == 0) continue;
    return p;
  }
  return std::nullopt;
}

Framing framing(Bytes payload) {
  std::optional<std::uint64_t> found;
  if (const auto tag = util::id3_tag_size(payload)) {
    const std::uint64_t tag_end = std::uint64_t{*tag} + 10;
    found = scan_sync(payload, tag_end > payload.size() ? 10 : tag_end);
    if (!found) found = scan_sync(payload, 0);
  } else {
    found = scan_sync(payload, 0);
  }
  return found ? Framing{true, *found} : Framing{};
}

std::optional<std::uint64_t> frame_offset(Bytes payload) {
  const Framing f = framing(payload);
  if (!f.frame_found) return std::nullopt;
  return f.frame_offset;
}

}  // namespace rw_audio::mpeg
