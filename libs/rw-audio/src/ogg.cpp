#include "ogg.hpp"

#include <algorithm>
#include <cstring>

#include <ogg/ogg.h>

namespace rw_audio::ogg {
namespace {
// The payload is handed to the page reader in pieces of this size.
constexpr std::size_t kFeedBytes = 64 * 1024;
}  // namespace

struct PacketReader::State {
  std::span<const std::uint8_t> payload;
  std::size_t fed = 0;
  ogg_sync_state sync{};
  ogg_stream_state stream{};
  bool stream_open = false;
  std::int64_t page_granule = 0;

  explicit State(std::span<const std::uint8_t> bytes) : payload(bytes) { ogg_sync_init(&sync); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (stream_open) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
  }
};

PacketReader::PacketReader(std::span<const std::uint8_t> payload) : state_(std::make_unique<State>(payload)) {}
PacketReader::PacketReader(PacketReader&&) noexcept = default;
PacketReader& PacketReader::operator=(PacketReader&&) noexcept = default;
PacketReader::~PacketReader() = default;

rw_core::Result<std::optional<Packet>> PacketReader::next() {
  using rw_core::Error;
  using rw_core::ErrorKind;
  State& s = *state_;
  for (;;) {
    if (s.stream_open) {
      ogg_packet packet;
      const int got = ogg_stream_packetout(&s.stream, &packet);
      if (got < 0) return Error(ErrorKind::Parse, "a page is missing from the stream (page sequence gap)");
      if (got > 0) {
        // Every packet completed by the latest page ends on it.
        return std::optional<Packet>(Packet{{packet.packet, static_cast<std::size_t>(packet.bytes)},
                                            static_cast<std::uint64_t>(s.page_granule),
                                            packet.e_o_s != 0});
      }
    }
    ogg_page page;
    const int paged = ogg_sync_pageout(&s.sync, &page);
    if (paged < 0) return Error(ErrorKind::Parse, "lost page sync (a damaged page or stray bytes between pages)");
    if (paged == 0) {
      if (s.fed >= s.payload.size()) return std::optional<Packet>();  // the end (a cut-off last page is dropped)
      const std::size_t n = std::min(kFeedBytes, s.payload.size() - s.fed);
      char* buffer = ogg_sync_buffer(&s.sync, static_cast<long>(n));
      if (!buffer) return Error(ErrorKind::Parse, "the page buffer could not grow");
      std::memcpy(buffer, s.payload.data() + s.fed, n);
      ogg_sync_wrote(&s.sync, static_cast<long>(n));
      s.fed += n;
      continue;
    }
    const int serial = ogg_page_serialno(&page);
    if (!s.stream_open) {
      ogg_stream_init(&s.stream, serial);
      s.stream_open = true;
    } else if (serial != s.stream.serialno) {
      ogg_stream_reset_serialno(&s.stream, serial);
    }
    if (ogg_stream_pagein(&s.stream, &page) != 0) return Error(ErrorKind::Parse, "a page of an unknown version");
    s.page_granule = ogg_page_granulepos(&page);
  }
}

}  // namespace rw_audio::ogg
