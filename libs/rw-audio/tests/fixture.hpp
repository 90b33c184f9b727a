// Test-side writers and readers for the decoding tests: RIFF/WAVE files built
// chunk by chunk, MPEG audio frame headers, Ogg pages (CRC-32 with the
// polynomial 0x04C11DB7), Opus heads and encoded tone packets, the encoder
// tool's tone files, and a measure of how much of a signal is the 1 kHz tone.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "rw/audio/decoded.hpp"
#include "rw/core/error.hpp"

namespace rw_audio {
inline void PrintTo(AudioContainer c, std::ostream* os) {
  static const char* const names[] = {"Wav", "Mp3", "Adts", "OggOpus", "OggVorbis", "Flac", "Unknown"};
  const auto i = static_cast<unsigned>(c);
  *os << (i < 7 ? names[i] : "?");
}
}  // namespace rw_audio

namespace audio_test {

using Bytes = std::vector<std::uint8_t>;
using rw_audio::DecodedAudio;

inline void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put64(Bytes& b, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_text(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
inline Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// ---- RIFF/WAVE ------------------------------------------------------------

struct Chunk {
  std::string id;  // four characters
  Bytes body;
  std::optional<std::uint32_t> declared;  // the size field when it should lie
};

// "RIFF", size, "WAVE", then each chunk with its size field and, after an
// odd-sized body, one pad byte.
inline Bytes wav_file(const std::vector<Chunk>& chunks) {
  Bytes b;
  put_text(b, "RIFF");
  put32(b, 0);
  put_text(b, "WAVE");
  for (const auto& c : chunks) {
    put_text(b, c.id);
    put32(b, c.declared.value_or(static_cast<std::uint32_t>(c.body.size())));
    b.insert(b.end(), c.body.begin(), c.body.end());
    if (c.body.size() % 2) b.push_back(0);
  }
  const auto size = static_cast<std::uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return b;
}

inline Bytes fmt_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                      const Bytes& extra = {}) {
  Bytes b;
  const std::uint16_t align = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * align);
  put16(b, align);
  put16(b, bits);
  if (!extra.empty()) {
    put16(b, static_cast<std::uint16_t>(extra.size()));
    b.insert(b.end(), extra.begin(), extra.end());
  }
  return b;
}

// The extension of WAVE_FORMAT_EXTENSIBLE for integer PCM: valid bits,
// channel mask and the PCM sub-format GUID.
inline Bytes extensible_pcm(std::uint16_t bits, std::uint32_t mask) {
  Bytes b;
  put16(b, bits);
  put32(b, mask);
  const std::uint8_t guid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  b.insert(b.end(), guid, guid + 16);
  return b;
}

inline Bytes le_samples(const std::vector<std::int16_t>& samples) {
  Bytes b;
  for (auto s : samples) put16(b, static_cast<std::uint16_t>(s));
  return b;
}

// Interleaved 16-bit samples of a tone: channel c at amplitude / (c + 1).
inline std::vector<std::int16_t> tone(std::uint32_t rate, std::uint16_t channels, std::size_t frames,
                                      double hz = 1000, double amplitude = 16000) {
  std::vector<std::int16_t> s;
  s.reserve(frames * channels);
  for (std::size_t k = 0; k < frames; ++k)
    for (std::uint16_t c = 0; c < channels; ++c)
      s.push_back(static_cast<std::int16_t>(
          std::lround(amplitude / (c + 1) * std::sin(2 * M_PI * hz * static_cast<double>(k) / rate))));
  return s;
}

// ---- MPEG audio -----------------------------------------------------------

struct MpegHeader {
  unsigned version_bits = 3;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
  unsigned layer_bits = 1;    // 3 Layer I, 2 Layer II, 1 Layer III
  unsigned rate_index = 9;
  unsigned sr_index = 0;
  unsigned padding = 0;
  bool protection_bit = true;  // true: no CRC
  unsigned mode = 0;
};

inline Bytes mpeg_header(const MpegHeader& h) {
  return {0xFF, static_cast<std::uint8_t>(0xE0 | h.version_bits << 3 | h.layer_bits << 1 | (h.protection_bit ? 1 : 0)),
          static_cast<std::uint8_t>(h.rate_index << 4 | h.sr_index << 2 | h.padding << 1),
          static_cast<std::uint8_t>(h.mode << 6)};
}

// A frame of `length` bytes: the header, then zeros.
inline Bytes mpeg_frame(const MpegHeader& h, std::size_t length) {
  Bytes b = mpeg_header(h);
  b.resize(length, 0);
  return b;
}

// ---- Ogg ------------------------------------------------------------------

inline std::uint32_t ogg_crc(const Bytes& page) {
  static const auto table = [] {
    std::vector<std::uint32_t> t(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  for (auto byte : page) crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  return crc;
}

struct OggPacket {
  Bytes bytes;
  std::int64_t granule = -1;  // the granule of the page this packet ends (-1: none)
  bool end_of_stream = false;
};

// One page per packet (packets under 64 KiB), header type 2 on the first page
// and 4 on the end-of-stream page.
inline Bytes ogg_stream(const std::vector<OggPacket>& packets, std::uint32_t serial = 0x1234) {
  Bytes out;
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const auto& p = packets[i];
    Bytes page;
    put_text(page, "OggS");
    page.push_back(0);
    page.push_back(static_cast<std::uint8_t>((i == 0 ? 2 : 0) | (p.end_of_stream ? 4 : 0)));
    put64(page, static_cast<std::uint64_t>(p.granule));
    put32(page, serial);
    put32(page, sequence++);
    put32(page, 0);  // checksum, filled below
    Bytes lacing(p.bytes.size() / 255, 255);
    lacing.push_back(static_cast<std::uint8_t>(p.bytes.size() % 255));
    page.push_back(static_cast<std::uint8_t>(lacing.size()));
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), p.bytes.begin(), p.bytes.end());
    const std::uint32_t crc = ogg_crc(page);
    for (int k = 0; k < 4; ++k) page[22 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
    out.insert(out.end(), page.begin(), page.end());
  }
  return out;
}

// An OpusHead packet: version 1, channels, pre-skip, 48 kHz input, no gain,
// mapping family 0.
inline Bytes opus_head(std::uint8_t channels, std::uint16_t pre_skip) {
  Bytes b;
  put_text(b, "OpusHead");
  b.push_back(1);
  b.push_back(channels);
  put16(b, pre_skip);
  put32(b, 48000);
  put16(b, 0);
  b.push_back(0);
  return b;
}

inline Bytes opus_tags() {
  Bytes b;
  put_text(b, "OpusTags");
  put32(b, 4);
  put_text(b, "test");
  put32(b, 0);
  return b;
}

// Opus packets of a 1 kHz tone, each `frame` frames long (960 = 20 ms).
std::vector<Bytes> opus_tone_packets(int channels, int packets, int frame = 960);

// ---- files of the encoder tool --------------------------------------------

inline Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A tone written by the fixture step of the test run.
inline Bytes tone_file(const std::string& name) {
  const char* dir = std::getenv("RW_AUDIO_FIXTURES");
  if (!dir) {
    ADD_FAILURE() << "RW_AUDIO_FIXTURES is not set: run the tests through ctest, whose set-up step writes the tones";
    return {};
  }
  const auto path = std::filesystem::path(dir) / name;
  Bytes b = read_file(path);
  if (b.empty()) ADD_FAILURE() << "missing tone file " << path;
  return b;
}

// ---- signal checks --------------------------------------------------------

// The share of channel c's energy that lies at `hz` (Goertzel), 0 to about 1.
double tone_share(const DecodedAudio& audio, unsigned channel, double hz = 1000);

// The channel's RMS level as a fraction of full scale.
double rms(const DecodedAudio& audio, unsigned channel);

std::vector<std::string> lines(const rw_core::Error& e);

}  // namespace audio_test
