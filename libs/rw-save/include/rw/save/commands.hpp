// The three command streams of a map dump (chunk 0x0816): fixed-capacity
// buffers, each with an end, a position and a counter word. The commands are
// not interpreted; the streams are carried and written back as read.
#pragma once

#include <array>
#include <cstdint>

#include "rw/save/text.hpp"

namespace rw_save {

inline constexpr std::uint16_t kCommandStreamsChunk = 0x0816;
// The engine's bound on one stream's buffer.
inline constexpr std::uint32_t kCommandStreamMax = 1'048'576;

struct CommandStream {
  Bytes buffer;
  std::uint32_t capacity = 0;  // the capacity word as read
  std::uint32_t end = 0;
  std::uint32_t position = 0;
  std::uint32_t counter = 0;

  // A zero-filled buffer of `capacity` bytes; end, position and counter 0.
  static CommandStream empty(std::uint32_t capacity);

  bool operator==(const CommandStream&) const = default;
};

struct CommandStreams {
  std::array<CommandStream, 3> streams;

  // Exactly three streams and nothing after them; every failure is a parse
  // error naming the stream from 0.
  static Result<CommandStreams> decode(ByteView payload);
  // Each stream as its capacity word, its buffer, end, position and counter.
  Bytes encode() const;
  // Three empty streams of 65,536, 262,144 and 262,144 bytes.
  static CommandStreams start();
  // Whether encode() gives exactly these bytes.
  bool is_written_as(ByteView bytes) const;

  bool operator==(const CommandStreams&) const = default;
};

}  // namespace rw_save
