// The Ogg page and packet reader under the Opus decoder: page checksums are
// verified, and each packet comes with the granule position of the page it
// ends on and its end-of-stream flag.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "rw/core/result.hpp"

namespace rw_audio::ogg {

struct Packet {
  std::span<const std::uint8_t> bytes;  // valid until the next call of next()
  std::uint64_t granule = 0;
  bool end_of_stream = false;
};

class PacketReader {
 public:
  // Reads the payload for its whole life; the bytes must outlive the reader.
  explicit PacketReader(std::span<const std::uint8_t> payload);
  PacketReader(PacketReader&&) noexcept;
  PacketReader& operator=(PacketReader&&) noexcept;
  ~PacketReader();

  // The next packet in the order the pages hold them (stream serial numbers
  // are not told apart); none at the end of the payload. The error's text is
  // the reader's own, without a prefix.
  rw_core::Result<std::optional<Packet>> next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace rw_audio::ogg
