// Decoding and rendering speeds, each beside a bare reference run in the same
// iteration over the same bytes ("vs_bare" is our time over the reference's):
// - decode::decode of a 60 s stereo 44.1 kHz MP3, beside a plain container and
//   codec library loop that decodes the same bytes and keeps nothing;
// - decode::decode of the same tone as Ogg Opus, beside opus_decode over the
//   packets split beforehand;
// - playback::render of 60 s of 22,050 Hz stereo to 48,000 Hz with positional
//   gains, beside a plain linear-interpolation loop over the same samples.
// The tones are written by the encoder tool at start-up; the decoding
// benchmarks are skipped when it is not on PATH.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}
#include <ogg/ogg.h>
#include <opus.h>

#include "rw/audio/decode.hpp"
#include "rw/audio/playback.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A 60 s stereo tone encoded by the tool (empty when it cannot be made).
Bytes encoded_tone(const std::string& name, const std::string& codec) {
  std::string dir_name = (fs::temp_directory_path() / "rw-audio-bench-XXXXXX").string();
  if (::mkdtemp(dir_name.data()) == nullptr) return {};
  const fs::path out = fs::path(dir_name) / name;
  // A fixed command line: the folder comes from mkdtemp, the rest is constant.
  const std::string command = "ffmpeg -nostdin -loglevel quiet -y -f lavfi -i "
                              "'aevalsrc=0.5*sin(2*PI*1000*t)|0.25*sin(2*PI*1500*t):s=44100:d=60' " +
                              codec + " " + out.string() + " </dev/null >/dev/null 2>&1";
  Bytes bytes;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(out, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::remove_all(dir_name);
  return bytes;
}

const Bytes& mp3() {
  static const Bytes b = encoded_tone("tone.mp3", "-c:a libmp3lame -b:a 192k");
  return b;
}
const Bytes& ogg_opus() {
  static const Bytes b = encoded_tone("tone.opus", "-c:a libopus -b:a 128k");
  return b;
}

// Times `ours` (the benchmark's manual time) and `bare` in each iteration and
// reports vs_bare, our total time over the reference's.
template <class Ours, class Bare>
void paired(benchmark::State& state, Ours ours, Bare bare) {
  double ours_s = 0, bare_s = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    ours();
    const double t = seconds_since(start);
    ours_s += t;
    state.SetIterationTime(t);
    start = Clock::now();
    bare();
    bare_s += seconds_since(start);
  }
  state.counters["vs_bare"] = ours_s / bare_s;
}

// decode::decode of the payload, kept from being optimised away.
void decode_checked(const Bytes& bytes) {
  auto r = rw_audio::decode::decode(bytes);
  if (!r.ok()) std::abort();
  benchmark::DoNotOptimize(r->pcm.data());
}

// ---- bare MP3 decoding ----

struct Memory {
  const Bytes* bytes;
  std::size_t pos = 0;
};

int read_memory(void* opaque, std::uint8_t* buf, int size) {
  auto* m = static_cast<Memory*>(opaque);
  if (m->pos >= m->bytes->size()) return AVERROR_EOF;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m->bytes->size() - m->pos);
  std::memcpy(buf, m->bytes->data() + m->pos, n);
  m->pos += n;
  return static_cast<int>(n);
}

// Demuxes and decodes the whole payload, converting and keeping nothing;
// gives the decoded frame count.
std::uint64_t bare_decode(const Bytes& bytes) {
  Memory memory{&bytes};
  auto* buffer = static_cast<unsigned char*>(av_malloc(64 * 1024));
  AVIOContext* io = avio_alloc_context(buffer, 64 * 1024, 0, &memory, read_memory, nullptr, nullptr);
  AVFormatContext* fmt = avformat_alloc_context();
  fmt->pb = io;
  std::uint64_t frames = 0;
  if (avformat_open_input(&fmt, "", nullptr, nullptr) == 0) {
    const AVCodecParameters* par = fmt->streams[0]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, par);
    avcodec_open2(dec, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
      avcodec_send_packet(dec, pkt);
      av_packet_unref(pkt);
      while (avcodec_receive_frame(dec, frame) >= 0) {
        frames += static_cast<std::uint64_t>(frame->nb_samples);
        av_frame_unref(frame);
      }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
  }
  av_freep(&io->buffer);
  avio_context_free(&io);
  return frames;
}

void BM_DecodeMp3(benchmark::State& state) {
  av_log_set_level(AV_LOG_QUIET);
  const Bytes& bytes = mp3();
  if (bytes.empty()) return state.SkipWithError("ffmpeg could not write the MP3 tone");
  paired(state, [&] { decode_checked(bytes); }, [&] { benchmark::DoNotOptimize(bare_decode(bytes)); });
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_DecodeMp3)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// ---- bare Opus decoding ----

std::vector<Bytes> split_packets(const Bytes& bytes) {
  std::vector<Bytes> packets;
  ogg_sync_state sync;
  ogg_stream_state stream;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
  std::memcpy(buffer, bytes.data(), bytes.size());
  ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
  bool open = false;
  ogg_page page;
  while (ogg_sync_pageout(&sync, &page) == 1) {
    if (!open) {
      ogg_stream_init(&stream, ogg_page_serialno(&page));
      open = true;
    }
    ogg_stream_pagein(&stream, &page);
    ogg_packet packet;
    while (ogg_stream_packetout(&stream, &packet) == 1)
      packets.emplace_back(packet.packet, packet.packet + packet.bytes);
  }
  if (open) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return packets;
}

void BM_DecodeOggOpus(benchmark::State& state) {
  const Bytes& bytes = ogg_opus();
  if (bytes.empty()) return state.SkipWithError("ffmpeg could not write the Opus tone");
  const std::vector<Bytes> packets = split_packets(bytes);  // head, tags, audio
  std::vector<opus_int16> scratch(5760 * 2);
  paired(state, [&] { decode_checked(bytes); },
         [&] {
           int err = 0;
           OpusDecoder* dec = opus_decoder_create(48000, 2, &err);
           long frames = 0;
           for (std::size_t i = 2; i < packets.size(); ++i)
             frames += opus_decode(dec, packets[i].data(), static_cast<opus_int32>(packets[i].size()), scratch.data(),
                                   5760, 0);
           opus_decoder_destroy(dec);
           benchmark::DoNotOptimize(frames);
         });
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_DecodeOggOpus)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// ---- rendering ----

const rw_audio::DecodedAudio& rendering_input() {
  static const rw_audio::DecodedAudio a = [] {
    rw_audio::DecodedAudio d;
    const std::size_t frames = 22050 * 60;
    d.pcm.resize(frames * 4);
    for (std::size_t k = 0; k < frames; ++k) {
      const double t = static_cast<double>(k) / 22050;
      const auto l = static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * t)));
      const auto r = static_cast<std::int16_t>(std::lround(9000 * std::sin(2 * M_PI * 660 * t)));
      std::memcpy(&d.pcm[k * 4], &l, 2);
      std::memcpy(&d.pcm[k * 4 + 2], &r, 2);
    }
    d.frames = frames;
    d.sample_rate = 22050;
    d.channels = 2;
    d.container = rw_audio::AudioContainer::Wav;
    return d;
  }();
  return a;
}

// Linear interpolation of interleaved stereo with one gain per channel.
std::vector<std::int16_t> plain_lerp(const std::vector<std::int16_t>& in, double step, std::size_t out_frames,
                                     float left, float right) {
  std::vector<std::int16_t> out(out_frames * 2);
  const std::size_t last = in.size() / 2 - 1;
  for (std::size_t k = 0; k < out_frames; ++k) {
    const double pos = static_cast<double>(k) * step;
    const auto i0 = static_cast<std::size_t>(pos);
    const std::size_t i1 = std::min(i0 + 1, last);
    const double t = pos - static_cast<double>(i0);
    const double l = in[i0 * 2] + (in[i1 * 2] - in[i0 * 2]) * t;
    const double r = in[i0 * 2 + 1] + (in[i1 * 2 + 1] - in[i0 * 2 + 1]) * t;
    out[k * 2] = static_cast<std::int16_t>(std::lrint(l * left));
    out[k * 2 + 1] = static_cast<std::int16_t>(std::lrint(r * right));
  }
  return out;
}

void BM_Render22kTo48k(benchmark::State& state) {
  using namespace rw_audio::playback;
  const rw_audio::DecodedAudio& in = rendering_input();
  const auto listener = Listener::make({0, 0, 0}, {0, 0, 1}, {0, 1, 0}).value();
  const RenderRequest request{OutputFormat::make(48000, 2).value(), Vec3{4, 0, 12}, listener,
                              PositionalRule{10, 70, 1, DistanceModel::Inverse}};
  const std::vector<std::int16_t> samples = samples_i16(in);
  const std::size_t out_frames = static_cast<std::size_t>(std::lround(48000.0 / 22050.0 * (samples.size() / 2)));
  paired(state,
         [&] {
           auto r = render(in, request);
           benchmark::DoNotOptimize(r->samples.data());
         },
         [&] {
           auto plain = plain_lerp(samples, 22050.0 / 48000.0, out_frames, 0.6f, 0.8f);
           benchmark::DoNotOptimize(plain.data());
         });
}
BENCHMARK(BM_Render22kTo48k)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
