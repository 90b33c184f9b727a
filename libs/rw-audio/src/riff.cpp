#include "rw/audio/riff.hpp"

#include <algorithm>
#include <string>

#include "util/bytes.hpp"

namespace rw_audio::riff {

rw_core::Error bad(std::string_view reason) {
  return rw_core::Error(rw_core::ErrorKind::Parse, "wav: " + std::string(reason));
}

rw_core::Result<RiffWave> parse(std::span<const std::uint8_t> payload) {
  if (payload.size() < 12) return bad("shorter than a RIFF header");
  if (!util::bytes_are(payload, 0, "RIFF")) return bad("no 'RIFF' signature");
  if (!util::bytes_are(payload, 8, "WAVE")) return bad("'RIFF' form is not 'WAVE'");

  RiffWave wave;
  const std::uint64_t size = payload.size();
  if (size >= 20) {
    std::uint64_t at = 12;
    while (at <= size - 8) {
      const std::uint32_t id = util::le32(payload, at);
      const std::uint32_t declared = util::le32(payload, at + 4);
      const std::uint64_t body = at + 8;
      wave.chunks.push_back({body, std::min<std::uint64_t>(declared, size - body), id, declared});
      // An empty data chunk ends the walk: what follows it is not read as chunks.
      if (id == fourcc("data") && declared == 0) break;
      at = util::saturating_add(body, std::uint64_t{declared} + (declared & 1));
    }
  }

  const auto first = [&](std::uint32_t id) {
    return std::find_if(wave.chunks.begin(), wave.chunks.end(), [id](const ChunkSpan& c) { return c.id == id; });
  };
  const auto fmt = first(fourcc("fmt "));
  if (fmt == wave.chunks.end()) return bad("no 'fmt ' chunk");
  if (fmt->len < 16) return bad("'fmt ' chunk is shorter than the 16-byte PCM header");
  const std::size_t f = fmt->offset;
  wave.format_tag = util::le16(payload, f);
  wave.channels = util::le16(payload, f + 2);
  wave.sample_rate = util::le32(payload, f + 4);
  wave.byte_rate = util::le32(payload, f + 8);
  wave.block_align = util::le16(payload, f + 12);
  wave.bits_per_sample = util::le16(payload, f + 14);
  // MP3 inside WAV may declare 0 bits per sample.
  if (wave.channels == 0 || wave.sample_rate == 0 || (wave.bits_per_sample == 0 && wave.format_tag != 0x55))
    return bad("'fmt ' chunk declares a zero dimension");

  const auto data = first(fourcc("data"));
  if (data == wave.chunks.end()) return bad("no 'data' chunk");
  wave.data_offset = data->offset;
  wave.data_len = data->len;
  wave.data_missing = data->declared_size - data->len;
  return wave;
}

}  // namespace rw_audio::riff
