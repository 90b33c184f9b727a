#include "rw/audio/decode.hpp"

#include <algorithm>

#include "rw/audio/mpeg.hpp"
#include "rw/audio/opus.hpp"
#include "rw/audio/riff.hpp"
#include "rw/core/text.hpp"
#include "util/bytes.hpp"
#include "util/id3.hpp"

namespace rw_audio::decode {
namespace {

using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;

bool adts_sync(Bytes payload) { return payload.size() >= 2 && payload[0] == 0xFF && (payload[1] & 0xF6) == 0xF0; }

Error no_mpeg_frame() { return Error(ErrorKind::Parse, "mp3: no confirmed MPEG frame in the payload"); }

DecodedAudio from_demux(Demuxed d, std::uint64_t skipped, AudioContainer container) {
  return DecodedAudio{std::move(d.pcm), d.frames, skipped, d.sample_rate, d.channels, container};
}

Result<DecodedAudio> decode_general(Bytes payload, std::string_view label, AudioContainer container) {
  RW_TRY_ASSIGN(auto d, demux(payload, 0, label));
  return from_demux(std::move(d), 0, container);
}

}  // namespace

std::string hex_head(Bytes payload) {
  std::string out;
  const std::size_t n = std::min<std::size_t>(16, payload.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += rw_core::hex_padded(payload[i], 2);
  }
  return out;
}

AudioContainer detect(Bytes payload) {
  if (payload.size() >= 12 && util::bytes_are(payload, 0, "RIFF") && util::bytes_are(payload, 8, "WAVE"))
    return AudioContainer::Wav;
  if (opus::is_ogg_opus(payload)) return AudioContainer::OggOpus;
  if (payload.size() >= 512 && util::bytes_are(payload, 0, "OggS") &&
      util::contains_within(payload, 512, std::string_view("\x01vorbis", 7)))
    return AudioContainer::OggVorbis;
  if (util::bytes_are(payload, 0, "fLaC")) return AudioContainer::Flac;
  if (adts_sync(payload)) return AudioContainer::Adts;
  if (util::id3_tag_size(payload)) return AudioContainer::Mp3;
  if (mpeg::framing(payload).frame_found) return AudioContainer::Mp3;
  return AudioContainer::Unknown;
}

Result<DecodedAudio> decode(Bytes payload) {
  switch (detect(payload)) {
    case AudioContainer::Wav:
      return decode_wav(payload);
    case AudioContainer::Mp3:
      return decode_mp3(payload);
    case AudioContainer::Adts:
      return decode_adts(payload);
    case AudioContainer::OggOpus:
      return opus::decode_opus(payload);
    case AudioContainer::OggVorbis:
      return decode_general(payload, "vorbis", AudioContainer::OggVorbis);
    case AudioContainer::Flac:
      return decode_general(payload, "flac", AudioContainer::Flac);
    case AudioContainer::Unknown:
      break;
  }
  return Error(ErrorKind::Parse, {"audio: payload is neither RIFF/WAVE nor a leading ID3v2 tag or MPEG frame",
                                  "first bytes: " + hex_head(payload)});
}

Result<DecodedAudio> decode_wav(Bytes payload) {
  RW_TRY_ASSIGN(const RiffWave wave, riff::parse(payload));
  switch (wave.format_tag) {
    case 0x0001:  // PCM
    case 0x0002:  // MS ADPCM
    case 0x0003:  // IEEE float
    case 0x0006:  // A-law
    case 0x0007:  // mu-law
    case 0x0011:  // IMA ADPCM
    case 0xFFFE: {  // extensible
      RW_TRY_ASSIGN(auto d, demux(payload, 0, "wav"));
      return from_demux(std::move(d), wave.data_missing, AudioContainer::Wav);
    }
    case 0x0055: {  // MPEG Layer 3
      Bytes body;
      if (wave.data_offset < payload.size())
        body = payload.subspan(wave.data_offset, std::min<std::uint64_t>(wave.data_len, payload.size() - wave.data_offset));
      const Framing framing = mpeg::framing(body);
      if (!framing.frame_found) return no_mpeg_frame();
      RW_TRY_ASSIGN(auto d, demux(body, framing.frame_offset, "mp3"));
      return from_demux(std::move(d), util::saturating_add(framing.frame_offset, wave.data_missing),
                        AudioContainer::Wav);
    }
    default:
      return Error(ErrorKind::Unsupported,
                   rw_core::cat("wav: format tag 0x", rw_core::hex_padded(wave.format_tag, 4),
                                " is not one the decoder reads (PCM, ADPCM, float, A/mu-law, MP3)"));
  }
}

Result<DecodedAudio> decode_mp3(Bytes payload) {
  const Framing framing = mpeg::framing(payload);
  if (!framing.frame_found) return no_mpeg_frame();
  RW_TRY_ASSIGN(auto d, demux(payload, framing.frame_offset, "mp3"));
  return from_demux(std::move(d), framing.frame_offset, AudioContainer::Mp3);
}

Result<DecodedAudio> decode_adts(Bytes payload) {
  if (!adts_sync(payload))
    return Error(ErrorKind::Parse,
                 {"aac: the payload does not start with an ADTS sync word", "first bytes: " + hex_head(payload)});
  return decode_general(payload, "aac", AudioContainer::Adts);
}

}  // namespace rw_audio::decode
