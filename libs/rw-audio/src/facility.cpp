// decode::demux over the container and codec libraries. These headers are
// included here and nowhere else.
#include "facility.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "rw/core/text.hpp"
#include "util/bytes.hpp"

namespace rw_audio::decode {
namespace facility {
namespace {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

constexpr int kIoBufferBytes = 64 * 1024;

void quiet_logging() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string av_text(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, buf, sizeof buf) < 0) return cat("error ", code);
  return buf;
}

// The owned copy of the input, read through the facility's I/O callbacks.
struct Memory {
  std::vector<std::uint8_t> bytes;
  std::size_t pos = 0;
};

int read_memory(void* opaque, std::uint8_t* buf, int size) {
  auto* m = static_cast<Memory*>(opaque);
  if (size <= 0) return 0;
  if (m->pos >= m->bytes.size()) return AVERROR_EOF;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m->bytes.size() - m->pos);
  std::memcpy(buf, m->bytes.data() + m->pos, n);
  m->pos += n;
  return static_cast<int>(n);
}

std::int64_t seek_memory(void* opaque, std::int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(opaque);
  const auto size = static_cast<std::int64_t>(m->bytes.size());
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return size;
  std::int64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<std::int64_t>(m->pos);
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset > 0 && offset > INT64_MAX - base) return AVERROR(EINVAL);
  const std::int64_t target = base + offset;
  if (target < 0) return AVERROR(EINVAL);
  m->pos = static_cast<std::size_t>(target);
  return target;
}

// A payload that names other files or addresses (playlists, concatenation
// lists) must not make the facility open them: the payload is all there is.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// The container's default audio track: the first marked as default, else the
// first. (The facility's own choice of a best stream passes over tracks whose
// rate or channels only the decoder will tell, as raw ADTS, MP3 and FLAC
// headers leave them.)
int default_audio_track(const AVFormatContext* input) {
  int first = -1;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* st = input->streams[i];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (st->disposition & AV_DISPOSITION_DEFAULT) return static_cast<int>(i);
    if (first < 0) first = static_cast<int>(i);
  }
  return first;
}

// Room for the output the container's stated duration promises, so that the
// output list is not copied over and over while it grows. What is set aside
// stays within a multiple of the input's size and the sample bound, whatever
// the container claims.
void reserve_output(std::vector<std::uint8_t>& pcm, const AVStream* stream, int rate, int channels,
                    std::size_t input_bytes, const Bounds& bounds) {
  constexpr std::uint64_t kMaxExpansion = 32;
  if (stream->duration <= 0 || rate <= 0 || channels <= 0 || stream->time_base.num <= 0 || stream->time_base.den <= 0)
    return;
  const std::int64_t frames = av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
  if (frames <= 0) return;
  const std::uint64_t cap = std::min<std::uint64_t>(std::uint64_t{input_bytes} * kMaxExpansion, bounds.samples * 2);
  const auto wanted = static_cast<std::uint64_t>(frames);
  const std::uint64_t frame_bytes = std::uint64_t{2} * static_cast<std::uint64_t>(channels);
  pcm.reserve(static_cast<std::size_t>(wanted > cap / frame_bytes ? cap : wanted * frame_bytes));
}

struct IoFree {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct InputClose {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
struct CodecFree {
  void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// A failure inside the packet loop: the outer line says how far decoding came,
// the second line is the whole inner error.
Error stopped(std::string_view label, std::uint64_t frames, const Error& inner) {
  return Error(ErrorKind::Parse, {cat(label, ": decode stopped after ", frames, " frames"), inner.display()});
}

Error decode_failed(std::string_view label, std::uint64_t frames, int code) {
  return stopped(label, frames, Error(ErrorKind::Parse, {cat(label, ": decode failed"), av_text(code)}));
}

// Turns decoded blocks into interleaved 16-bit samples of the stream's one
// channel count and rate, so that a block of another shape (a channel-mode or
// rate change mid-stream) cannot break the interleaving of the output.
class Converter {
 public:
  Converter() = default;
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    swr_free(&swr_);
    av_channel_layout_uninit(&in_layout_);
  }

  // Converts one block into `out` (replacing its contents); returns the frames
  // produced or a negative error code.
  int convert(const AVFrame* frame, int channels, int rate, std::vector<std::int16_t>& out) {
    AVChannelLayout in_layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&frame->ch_layout) == 0)
      av_channel_layout_default(&in_layout, frame->ch_layout.nb_channels);
    else if (const int rc = av_channel_layout_copy(&in_layout, &frame->ch_layout); rc < 0)
      return rc;
    const int in_rate = frame->sample_rate > 0 ? frame->sample_rate : rate;
    const bool same = swr_ && frame->format == in_format_ && in_rate == in_rate_ &&
                      av_channel_layout_compare(&in_layout, &in_layout_) == 0;
    out.clear();
    if (!same) {
      if (swr_) {
        if (const int rc = drain(out); rc < 0) {
          av_channel_layout_uninit(&in_layout);
          return rc;
        }
      }
      const int rc = configure(in_layout, frame->format, in_rate, channels, rate);
      if (rc < 0) {
        av_channel_layout_uninit(&in_layout);
        return rc;
      }
    }
    av_channel_layout_uninit(&in_layout);
    const int held = static_cast<int>(out.size() / static_cast<std::size_t>(channels));
    const int room = swr_get_out_samples(swr_, frame->nb_samples);
    if (room < 0) return room;
    out.resize(out.size() + static_cast<std::size_t>(room) * static_cast<std::size_t>(channels));
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + static_cast<std::size_t>(held) * static_cast<std::size_t>(channels));
    const int got = swr_convert(swr_, &dst, room, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got < 0) return got;
    out.resize(static_cast<std::size_t>(held + got) * static_cast<std::size_t>(channels));
    return held + got;
  }

  // Appends what the converter still holds (only a rate conversion holds any).
  int drain(std::vector<std::int16_t>& out) {
    if (!swr_) return 0;
    for (;;) {
      const int room = swr_get_out_samples(swr_, 0);
      if (room <= 0) return room;
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(room) * static_channels());
      auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
      const int got = swr_convert(swr_, &dst, room, nullptr, 0);
      if (got < 0) return got;
      out.resize(at + static_cast<std::size_t>(got) * static_channels());
      if (got == 0) return 0;
    }
  }

 private:
  std::size_t static_channels() const { return static_cast<std::size_t>(out_channels_); }

  int configure(const AVChannelLayout& in_layout, int format, int in_rate, int channels, int rate) {
    swr_free(&swr_);
    av_channel_layout_uninit(&in_layout_);
    AVChannelLayout out_layout{};
    // A block of the stream's channel count keeps its layout: only the sample
    // format changes. Another count is mixed to the default layout.
    int rc = 0;
    if (in_layout.nb_channels == channels)
      rc = av_channel_layout_copy(&out_layout, &in_layout);
    else
      av_channel_layout_default(&out_layout, channels);
    if (rc >= 0)
      rc = swr_alloc_set_opts2(&swr_, &out_layout, AV_SAMPLE_FMT_S16, rate, const_cast<AVChannelLayout*>(&in_layout),
                               static_cast<AVSampleFormat>(format), in_rate, 0, nullptr);
    av_channel_layout_uninit(&out_layout);
    if (rc >= 0) rc = swr_init(swr_);
    if (rc < 0) {
      swr_free(&swr_);
      return rc;
    }
    rc = av_channel_layout_copy(&in_layout_, &in_layout);
    if (rc < 0) {
      swr_free(&swr_);
      return rc;
    }
    in_format_ = format;
    in_rate_ = in_rate;
    out_channels_ = channels;
    return 0;
  }

  SwrContext* swr_ = nullptr;
  AVChannelLayout in_layout_{};
  int in_format_ = -1;
  int in_rate_ = 0;
  int out_channels_ = 0;
};

}  // namespace

rw_core::Result<Demuxed> run(Bytes payload, std::uint64_t skip, std::string_view label, const Bounds& bounds) {
  quiet_logging();
  Memory memory;
  if (skip < payload.size()) memory.bytes.assign(payload.begin() + static_cast<std::ptrdiff_t>(skip), payload.end());

  const auto no_reader = [&](int code) {
    return Error(ErrorKind::Parse,
                 {cat(label, ": no format reader of the decoding facility accepted the payload"), av_text(code)});
  };

  auto* io_buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (!io_buffer) return no_reader(AVERROR(ENOMEM));
  std::unique_ptr<AVIOContext, IoFree> io(
      avio_alloc_context(io_buffer, kIoBufferBytes, 0, &memory, read_memory, nullptr, seek_memory));
  if (!io) {
    av_free(io_buffer);
    return no_reader(AVERROR(ENOMEM));
  }

  // The container is found from the bytes alone: no file name, no hint.
  const AVInputFormat* format = nullptr;
  if (const int rc = av_probe_input_buffer2(io.get(), &format, "", nullptr, 0, 0); rc < 0) return no_reader(rc);

  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) return no_reader(AVERROR(ENOMEM));
  raw->pb = io.get();
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  raw->io_open = refuse_nested_open;
  // Nested readers (a concatenation list's entries) take their own contexts,
  // which inherit this list of allowed protocols: none.
  raw->protocol_whitelist = av_strdup("none");
  if (!raw->protocol_whitelist) {
    avformat_free_context(raw);
    return no_reader(AVERROR(ENOMEM));
  }
  if (const int rc = avformat_open_input(&raw, "", format, nullptr); rc < 0) return no_reader(rc);
  std::unique_ptr<AVFormatContext, InputClose> input(raw);

  const int track = default_audio_track(input.get());
  if (track < 0) return Error(ErrorKind::Parse, cat(label, ": the container has no audio track"));
  const AVCodecParameters* par = input->streams[track]->codecpar;

  const auto no_decoder = [&](int code) {
    return Error(ErrorKind::Unsupported, {cat(label, ": no decoder for this codec"), av_text(code)});
  };
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) return no_decoder(AVERROR_DECODER_NOT_FOUND);
  std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
  if (!decoder) return no_decoder(AVERROR(ENOMEM));
  if (const int rc = avcodec_parameters_to_context(decoder.get(), par); rc < 0) return no_decoder(rc);
  if (const int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0) return no_decoder(rc);

  const auto usable_channels = [](int n) { return n >= 1 && n <= 65535 ? n : 0; };
  int rate = par->sample_rate > 0 ? par->sample_rate : 0;
  int channels = usable_channels(par->ch_layout.nb_channels);

  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) return decode_failed(label, 0, AVERROR(ENOMEM));

  Demuxed out;
  bool reserved = false;
  Converter converter;
  std::vector<std::int16_t> block;
  const auto keep = [&](const std::vector<std::int16_t>& samples, int got) -> std::optional<Error> {
    const std::uint64_t held = out.pcm.size() / 2;
    if (samples.size() > bounds.samples || held > bounds.samples - samples.size())
      return stopped(label, out.frames,
                     Error(ErrorKind::Limit, cat(label, ": decoded audio exceeded the ", bounds.samples, "-sample bound")));
    util::append_le16(out.pcm, samples.data(), samples.size());
    out.frames = util::saturating_add(out.frames, static_cast<std::uint64_t>(got));
    return std::nullopt;
  };
  // Takes every block the decoder has ready: 0, a decoder error code, or
  // kBounded with the bound's error in `bounded`.
  constexpr int kBounded = 1;
  std::optional<Error> bounded;
  const auto receive = [&]() -> int {
    for (;;) {
      const int rc = avcodec_receive_frame(decoder.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
      if (rc < 0) return rc;
      if (rate == 0 && frame->sample_rate > 0) rate = frame->sample_rate;
      if (channels == 0) channels = usable_channels(frame->ch_layout.nb_channels);
      if (!reserved && rate > 0 && channels > 0) {
        reserve_output(out.pcm, input->streams[track], rate, channels, memory.bytes.size(), bounds);
        reserved = true;
      }
      if (channels > 0 && frame->ch_layout.nb_channels > 0) {
        // Until a rate is known the block is converted at its own (unknown) rate.
        const int got = converter.convert(frame.get(), channels, rate > 0 ? rate : std::max(frame->sample_rate, 1), block);
        av_frame_unref(frame.get());
        if (got < 0) return got;
        bounded = keep(block, got);
        if (bounded) return kBounded;
      } else {
        av_frame_unref(frame.get());
      }
    }
  };
  // Whether the track has no packet left. The container reader hands bytes
  // after the last whole frame (a cut-off frame, stray bytes) to the decoder
  // as one more packet; where that last packet fails, the stream has simply
  // ended, as it would at a failed read.
  const auto track_ended = [&]() {
    while (av_read_frame(input.get(), packet.get()) >= 0) {
      const bool ours = packet->stream_index == track;
      av_packet_unref(packet.get());
      if (ours) return false;
    }
    return true;
  };

  std::uint64_t packets = 0;
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index != track) {
      av_packet_unref(packet.get());
      continue;
    }
    if (++packets > bounds.packets) {
      av_packet_unref(packet.get());
      return stopped(label, out.frames,
                     Error(ErrorKind::Limit, cat(label, ": exceeded the ", bounds.packets, "-packet decode bound")));
    }
    // An empty packet would tell the decoder that the stream has ended.
    if (packet->size == 0) {
      av_packet_unref(packet.get());
      continue;
    }
    int rc = avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    if (rc >= 0) rc = receive();
    if (rc == kBounded) return std::move(*bounded);
    if (rc < 0) {
      if (track_ended()) break;
      return decode_failed(label, out.frames, rc);
    }
  }
  // The decoder's last blocks, then what the converter still holds.
  int rc = avcodec_send_packet(decoder.get(), nullptr);
  if (rc == AVERROR_EOF) rc = 0;
  if (rc >= 0) rc = receive();
  if (rc == kBounded) return std::move(*bounded);
  if (rc < 0) return decode_failed(label, out.frames, rc);
  block.clear();
  if (const int drained = converter.drain(block); drained < 0) return decode_failed(label, out.frames, drained);
  if (channels > 0 && !block.empty()) {
    if (auto e = keep(block, static_cast<int>(block.size() / static_cast<std::size_t>(channels)))) return std::move(*e);
  }

  if (rate == 0) return Error(ErrorKind::Parse, cat(label, ": decoded without a sample rate"));
  if (channels == 0) return Error(ErrorKind::Parse, cat(label, ": decoded without a channel count"));
  out.sample_rate = static_cast<std::uint32_t>(rate);
  out.channels = static_cast<std::uint16_t>(channels);
  return out;
}

}  // namespace facility

rw_core::Result<Demuxed> demux(Bytes payload, std::uint64_t skip, std::string_view label) {
  return facility::run(payload, skip, label, facility::Bounds{});
}

}  // namespace rw_audio::decode
