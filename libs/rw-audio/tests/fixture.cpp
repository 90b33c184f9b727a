#include "fixture.hpp"

#include <opus.h>

#include "rw/audio/playback.hpp"

namespace audio_test {

std::vector<Bytes> opus_tone_packets(int channels, int packets, int frame) {
  int err = 0;
  OpusEncoder* enc = opus_encoder_create(48000, channels, OPUS_APPLICATION_AUDIO, &err);
  EXPECT_EQ(err, OPUS_OK);
  std::vector<Bytes> out;
  std::vector<std::int16_t> pcm = tone(48000, static_cast<std::uint16_t>(channels),
                                       static_cast<std::size_t>(frame) * static_cast<std::size_t>(packets));
  std::vector<unsigned char> buf(4000);
  for (int p = 0; p < packets; ++p) {
    const int n = opus_encode(enc, pcm.data() + static_cast<std::size_t>(p) * frame * channels, frame, buf.data(),
                              static_cast<opus_int32>(buf.size()));
    EXPECT_GT(n, 0);
    out.emplace_back(buf.begin(), buf.begin() + std::max(n, 0));
  }
  opus_encoder_destroy(enc);
  return out;
}

double tone_share(const DecodedAudio& audio, unsigned channel, double hz) {
  const auto s = rw_audio::playback::samples_i16(audio);
  const std::size_t ch = audio.channels;
  const std::size_t frames = ch ? s.size() / ch : 0;
  if (frames == 0 || audio.sample_rate == 0) return 0;
  const double w = 2 * M_PI * hz / audio.sample_rate;
  const double coeff = 2 * std::cos(w);
  double s1 = 0, s2 = 0, energy = 0;
  for (std::size_t k = 0; k < frames; ++k) {
    const double x = s[k * ch + channel];
    energy += x * x;
    const double s0 = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  // A pure tone of N samples puts N/2 of its energy's worth here: power = E * N / 2.
  return energy > 0 ? power / (energy * static_cast<double>(frames) / 2) : 0;
}

double rms(const DecodedAudio& audio, unsigned channel) {
  const auto s = rw_audio::playback::samples_i16(audio);
  const std::size_t ch = audio.channels;
  const std::size_t frames = ch ? s.size() / ch : 0;
  double sum = 0;
  for (std::size_t k = 0; k < frames; ++k) sum += double(s[k * ch + channel]) * s[k * ch + channel];
  return frames ? std::sqrt(sum / static_cast<double>(frames)) / 32768.0 : 0;
}

std::vector<std::string> lines(const rw_core::Error& e) { return e.context(); }

}  // namespace audio_test
