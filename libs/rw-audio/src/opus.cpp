#include "rw/audio/opus.hpp"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <opus.h>

#include "ogg.hpp"
#include "opus_bound.hpp"
#include "rw/core/text.hpp"
#include "util/bytes.hpp"

namespace rw_audio::opus {
namespace {

using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;

// 120 ms at 48 kHz, the longest packet.
constexpr int kScratchFrames = 5760;

struct DecoderFree {
  void operator()(OpusDecoder* d) const { opus_decoder_destroy(d); }
};

bool is_tags(std::span<const std::uint8_t> packet) { return util::bytes_are(packet, 0, "OpusTags"); }

// The packet decoder shared by whole-payload and incremental decoding: the
// packet reader after the head, the libopus decoder and its one scratch list.
struct Decoder {
  ogg::PacketReader reader;
  std::unique_ptr<OpusDecoder, DecoderFree> opus;
  std::vector<std::int16_t> scratch;
  std::uint16_t channels = 0;
  std::uint64_t pre_skip = 0;

  Result<std::optional<ogg::Packet>> next() {
    auto packet = reader.next();
    if (!packet.ok()) return parse_err("ogg: " + packet.error().context().front());
    return std::move(packet).value();
  }

  // Decodes one packet into the scratch list; gives its frame count.
  Result<int> decode(const ogg::Packet& packet) {
    int n = OPUS_INVALID_PACKET;
    if (packet.bytes.size() <= static_cast<std::size_t>(INT_MAX))
      n = opus_decode(opus.get(), packet.bytes.data(), static_cast<opus_int32>(packet.bytes.size()), scratch.data(),
                      kScratchFrames, 0);
    if (n < 0) return parse_err(std::string("decode: ") + opus_strerror(n));
    return n;
  }

  // Appends frames [from, n) of the scratch list as little-endian bytes.
  void append(std::vector<std::uint8_t>& pcm, int from, int n) const {
    const std::size_t samples = static_cast<std::size_t>(n) * channels;
    if (samples > scratch.size()) return;
    const std::size_t first = static_cast<std::size_t>(from) * channels;
    util::append_le16(pcm, scratch.data() + first, samples - first);
  }
};

Result<Decoder> open_head(Bytes payload) {
  Decoder d{ogg::PacketReader(payload), nullptr, {}, 0, 0};
  RW_TRY_ASSIGN(const auto head, d.next());
  if (!head) return parse_err("empty ogg stream");
  const auto bytes = head->bytes;
  if (!util::bytes_are(bytes, 0, "OpusHead")) return parse_err("the first packet is not an OpusHead");
  if (bytes.size() < 12) return parse_err("short OpusHead");
  RW_TRY_ASSIGN(const ChannelLayout layout, channels_of(bytes[9]));
  d.channels = static_cast<std::uint16_t>(layout);
  d.pre_skip = util::le16(bytes, 10);
  int err = OPUS_OK;
  d.opus.reset(opus_decoder_create(static_cast<opus_int32>(kSampleRate), d.channels, &err));
  if (err != OPUS_OK || !d.opus) return parse_err(opus_strerror(err != OPUS_OK ? err : OPUS_ALLOC_FAIL));
  d.scratch.assign(static_cast<std::size_t>(kScratchFrames) * d.channels, 0);
  return d;
}

DecodedAudio audio_of(std::vector<std::uint8_t> pcm, std::uint64_t frames, std::uint16_t channels) {
  return DecodedAudio{std::move(pcm), frames, 0, kSampleRate, channels, AudioContainer::OggOpus};
}

}  // namespace

bool is_ogg_opus(Bytes payload) {
  return payload.size() >= 8 && util::bytes_are(payload, 0, "OggS") && util::contains_within(payload, 400, "OpusHead");
}

Result<ChannelLayout> channels_of(std::uint8_t head_channels) {
  if (head_channels == 1) return ChannelLayout::Mono;
  if (head_channels == 2) return ChannelLayout::Stereo;
  return Error(ErrorKind::Unsupported,
               rw_core::cat("opus: ", static_cast<unsigned>(head_channels), " channels (the game's audio is mono or stereo)"));
}

Error parse_err(std::string_view message) { return Error(ErrorKind::Parse, "opus: " + std::string(message)); }

namespace detail {

Result<DecodedAudio> decode_opus_bounded(Bytes payload, std::uint64_t max_frames) {
  RW_TRY_ASSIGN(Decoder d, open_head(payload));
  RW_TRY_ASSIGN(auto packet, d.next());
  // Only the packet right after the head is taken for the tags.
  if (packet && is_tags(packet->bytes)) {
    RW_TRY_ASSIGN(packet, d.next());
  }
  std::vector<std::uint8_t> pcm;
  std::uint64_t total = 0;
  std::optional<std::uint64_t> end_granule;
  while (packet) {
    RW_TRY_ASSIGN(const int n, d.decode(*packet));
    d.append(pcm, 0, n);
    total += static_cast<std::uint64_t>(n);
    if (packet->end_of_stream) end_granule = packet->granule;
    if (total > max_frames) return Error(ErrorKind::Limit, "opus: stream longer than an hour");
    RW_TRY_ASSIGN(packet, d.next());
  }

  const std::uint64_t start = std::min(d.pre_skip, total);
  std::uint64_t end = total;
  if (end_granule) {
    end = *end_granule >= d.pre_skip ? util::saturating_add(start, *end_granule - d.pre_skip) : start;
    end = std::min(end, total);
  }
  const std::size_t frame_bytes = std::size_t{2} * d.channels;
  pcm.resize(end * frame_bytes);
  pcm.erase(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(start * frame_bytes));
  return audio_of(std::move(pcm), end - start, d.channels);
}

}  // namespace detail

Result<DecodedAudio> decode_opus(Bytes payload) { return detail::decode_opus_bounded(payload, detail::kMaxFrames); }

struct Stream::State {
  Decoder decoder;
  std::optional<std::uint64_t> end_granule;
  std::uint64_t pre_skip_left = 0;
  std::uint64_t delivered = 0;
  bool expect_tags = true;
};

Stream::Stream(std::unique_ptr<State> state) : state_(std::move(state)) {}
Stream::Stream(Stream&&) noexcept = default;
Stream& Stream::operator=(Stream&&) noexcept = default;
Stream::~Stream() = default;

Result<Stream> Stream::open(Bytes payload) {
  RW_TRY_ASSIGN(Decoder d, open_head(payload));
  const std::uint64_t pre_skip = d.pre_skip;
  return Stream(std::make_unique<State>(State{std::move(d), std::nullopt, pre_skip, 0, true}));
}

Result<std::optional<DecodedAudio>> Stream::read(std::uint64_t frames) {
  State& s = *state_;
  Decoder& d = s.decoder;
  if (frames == 0) return std::optional<DecodedAudio>();
  std::vector<std::uint8_t> pcm;
  std::uint64_t collected = 0;
  while (collected < frames) {
    RW_TRY_ASSIGN(const auto packet, d.next());
    if (!packet) break;
    if (s.expect_tags) {
      s.expect_tags = false;
      if (is_tags(packet->bytes)) continue;
    }
    RW_TRY_ASSIGN(const int n, d.decode(*packet));
    if (packet->end_of_stream) s.end_granule = packet->granule;
    const auto drop = static_cast<int>(std::min<std::uint64_t>(s.pre_skip_left, static_cast<std::uint64_t>(n)));
    s.pre_skip_left -= static_cast<std::uint64_t>(drop);
    d.append(pcm, drop, n);
    collected += static_cast<std::uint64_t>(n - drop);
  }
  if (s.end_granule) {
    const std::uint64_t playable = *s.end_granule >= d.pre_skip ? *s.end_granule - d.pre_skip : 0;
    if (util::saturating_add(s.delivered, collected) > playable) {
      collected = std::min(collected, playable > s.delivered ? playable - s.delivered : 0);
      pcm.resize(collected * 2 * d.channels);
    }
  }
  if (collected == 0) return std::optional<DecodedAudio>();
  s.delivered = util::saturating_add(s.delivered, collected);
  return std::optional<DecodedAudio>(audio_of(std::move(pcm), collected, d.channels));
}

std::optional<std::uint64_t> Stream::end_granule() const { return state_->end_granule; }
std::uint64_t Stream::pre_skip_left() const { return state_->pre_skip_left; }
std::uint64_t Stream::delivered() const { return state_->delivered; }
std::uint64_t Stream::pre_skip() const { return state_->decoder.pre_skip; }
std::uint16_t Stream::channels() const { return state_->decoder.channels; }

}  // namespace rw_audio::opus
