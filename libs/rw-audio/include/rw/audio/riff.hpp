// The RIFF/WAVE header: the chunk list and the PCM fields of the "fmt "
// chunk, read from the payload without decoding any audio.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_audio {

// A chunk id as the four bytes read little-endian ("data" is 0x61746164).
constexpr std::uint32_t fourcc(const char (&id)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[3])) << 24;
}

struct ChunkSpan {
  std::uint64_t offset = 0;         // payload offset of the body
  std::uint64_t len = 0;            // body length, clamped to the payload
  std::uint32_t id = 0;             // see fourcc
  std::uint32_t declared_size = 0;  // the size field as read

  bool operator==(const ChunkSpan&) const = default;
};

struct RiffWave {
  std::vector<ChunkSpan> chunks;  // in file order
  // The body of the first "data" chunk (clamped) and what its declared size
  // promises beyond the payload's end.
  std::uint64_t data_offset = 0;
  std::uint64_t data_len = 0;
  std::uint64_t data_missing = 0;
  // The first 16 bytes of the first "fmt " chunk.
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint32_t byte_rate = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;

  bool operator==(const RiffWave&) const = default;
};

namespace riff {

rw_core::Result<RiffWave> parse(std::span<const std::uint8_t> payload);

// The parse error "wav: " + reason.
rw_core::Error bad(std::string_view reason);

}  // namespace riff
}  // namespace rw_audio
