#include "rw/audio/playback.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "rw/core/text.hpp"
#include "util/bytes.hpp"

namespace rw_audio::playback {
namespace {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vec3 divided(const Vec3& v, float d) { return {v.x / d, v.y / d, v.z / d}; }

// Clamps to lo..hi; not-a-number passes through (and is caught afterwards).
float clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

rw_core::Result<OutputFormat> OutputFormat::make(std::uint32_t sample_rate, std::uint16_t channels) {
  if (sample_rate == 0 || sample_rate > kMaxSampleRate)
    return Error(ErrorKind::Limit, cat("output format: sample rate ", sample_rate, " is outside 1..=384000"));
  if (channels == 0 || channels > kMaxChannels)
    return Error(ErrorKind::Limit, cat("output format: ", channels, " channels is outside 1..=32"));
  return OutputFormat(sample_rate, channels);
}

rw_core::Result<Listener> Listener::make(Vec3 position, Vec3 forward, Vec3 up) {
  if (!finite(position) || !finite(forward) || !finite(up))
    return Error(ErrorKind::Schema, "listener: position, forward and up must all be finite");
  const float f = length(forward);
  if (f == 0.0f || !std::isfinite(f)) return Error(ErrorKind::Schema, "listener: forward is zero");
  const float u = length(up);
  if (u == 0.0f || !std::isfinite(u)) return Error(ErrorKind::Schema, "listener: up is zero");
  return Listener(position, divided(forward, f), divided(up, u));
}

Gains PositionalRule::gains(const Listener& listener, const Vec3& source) const {
  const Vec3& at = listener.position();
  const Vec3 d{source.x - at.x, source.y - at.y, source.z - at.z};
  const float dist2 = d.x * d.x + d.y * d.y + d.z * d.z;
  const float dist = std::sqrt(dist2);
  if (!std::isfinite(dist)) return {0.0f, 0.0f};

  float factor = 0.0f;
  switch (model) {
    case DistanceModel::Inverse:
      factor = dist >= max_distance ? 0.0f : clamp(1.0f / (dist / ref_distance + 1.0f), 0.0f, 1.0f);
      break;
    case DistanceModel::Linear:
      factor = dist <= ref_distance ? 1.0f
                                    : clamp((max_distance - dist) / (max_distance - ref_distance), 0.0f, 1.0f);
      break;
    case DistanceModel::Reciprocal: {
      const float r = std::max(max_distance, 0.0001f);
      factor = std::min(1.0f, r / std::max(dist, r));
      break;
    }
  }
  float gain = factor * volume;
  if (!std::isfinite(gain) || gain < 0.0f) gain = 0.0f;

  float pan = 0.0f;
  if (dist2 != 0.0f) {
    const Vec3& f = listener.forward();
    const Vec3& u = listener.up();
    // right = up x forward: with y up and z forward, x points right.
    const Vec3 right{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
    const float r = length(right);
    if (r != 0.0f && std::isfinite(r)) {
      const Vec3 dir = divided(d, dist);
      const Vec3 side = divided(right, r);
      pan = clamp(dir.x * side.x + dir.y * side.y + dir.z * side.z, -1.0f, 1.0f);
      if (std::isnan(pan)) pan = 0.0f;
    }
  }
  return {gain, pan};
}

std::vector<std::int16_t> samples_i16(const DecodedAudio& input) {
  std::vector<std::int16_t> out(input.pcm.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(input.pcm[2 * i] | input.pcm[2 * i + 1] << 8));
  return out;
}

rw_core::Result<RenderedAudio> render(const DecodedAudio& input, const RenderRequest& request) {
  RW_TRY_ASSIGN(const OutputFormat format, OutputFormat::make(request.format.sample_rate(), request.format.channels()));
  RW_TRY_ASSIGN(const OutputFormat source, OutputFormat::make(input.sample_rate, input.channels));
  const std::size_t in_ch = source.channels(), out_ch = format.channels();
  const std::uint64_t in_frames = input.pcm.size() / 2 / in_ch;

  RenderedAudio out{.samples = {},
                    .source_format = {input.sample_rate, input.channels},
                    .source_frames = input.frames,
                    .frames = 0,
                    .gain = 1.0f,
                    .pan = 0.0f,
                    .positioned = request.source.has_value() && request.listener.has_value(),
                    .remapped = in_ch != out_ch,
                    .resampled = source.sample_rate() != format.sample_rate(),
                    .frames_mismatch = input.frames != in_frames,
                    .format = format};
  if (out.positioned) {
    const Gains g = request.rule.gains(*request.listener, *request.source);
    out.gain = g.gain;
    out.pan = g.pan;
  }
  if (out.remapped && in_frames > kMaxRenderFrames)
    return Error(ErrorKind::Limit, cat("audio: ", in_frames, " frames exceed the ", kMaxRenderFrames, " bound"));
  // Mapping keeps whole input frames; without it the frames are the input's too.
  const std::uint64_t frames = in_frames;

  // Positional gains act on the output layout: channel 0 by the left factor
  // (every channel of a mono output), channel 1 by the right one.
  std::array<float, kMaxChannels> factor{};
  std::array<bool, kMaxChannels> scaled{};
  if (out.positioned && frames > 0) {
    factor[0] = std::sqrt(std::max(1.0f - out.pan, 0.0f) * 0.5f) * out.gain;
    scaled[0] = true;
    if (out_ch > 1) {
      factor[1] = std::sqrt(std::max(1.0f + out.pan, 0.0f) * 0.5f) * out.gain;
      scaled[1] = true;
    }
  }

  // One frame after mapping and gains. The stages run frame by frame rather
  // than over whole intermediate buffers; the result is the same.
  const std::uint8_t* pcm = input.pcm.data();
  const auto in_sample = [&](std::uint64_t frame, std::size_t c) {
    const std::size_t at = (frame * in_ch + c) * 2;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(pcm[at] | pcm[at + 1] << 8));
  };
  const auto mapped = [&](std::uint64_t frame, std::size_t c) -> std::int16_t {
    if (!out.remapped) return in_sample(frame, c);
    if (out_ch == 1) return static_cast<std::int16_t>((int{in_sample(frame, 0)} + int{in_sample(frame, 1)}) / 2);
    if (c >= 2) return 0;
    return in_sample(frame, in_ch == 1 ? 0 : c);
  };
  const auto frame_out = [&](std::uint64_t frame, std::int16_t* dst) {
    for (std::size_t c = 0; c < out_ch; ++c) {
      const std::int16_t s = mapped(frame, c);
      if (!scaled[c])
        dst[c] = s;
      else
        dst[c] = std::isfinite(factor[c]) ? util::round_to_i16(static_cast<double>(s) * static_cast<double>(factor[c])) : 0;
    }
  };

  if (!out.resampled) {
    out.samples.resize(frames * out_ch);
    for (std::uint64_t k = 0; k < frames; ++k) frame_out(k, &out.samples[k * out_ch]);
    out.frames = frames;
    return out;
  }

  // Linear resampling of the scaled frames.
  const double ratio = static_cast<double>(format.sample_rate()) / static_cast<double>(source.sample_rate());
  const double wanted = std::round(ratio * static_cast<double>(frames));
  if (wanted > static_cast<double>(kMaxRenderFrames))
    return Error(ErrorKind::Limit,
                 cat("audio: resample would build ",
                     wanted < 18446744073709551616.0 ? static_cast<std::uint64_t>(wanted) : UINT64_MAX,
                     " frames, over the ", kMaxRenderFrames, " bound"));
  const auto out_frames = static_cast<std::uint64_t>(wanted);
  const double step = static_cast<double>(source.sample_rate()) / static_cast<double>(format.sample_rate());
  const std::uint64_t last = frames == 0 ? 0 : frames - 1;

  // The two most recently used input frames; positions only move forward.
  struct Row {
    std::uint64_t frame = UINT64_MAX;
    std::array<std::int16_t, kMaxChannels> s{};
  };
  std::array<Row, 2> rows;
  std::size_t recent = 0;
  const auto row = [&](std::uint64_t frame) -> const std::int16_t* {
    for (std::size_t i = 0; i < 2; ++i) {
      if (rows[i].frame == frame) {
        recent = i;
        return rows[i].s.data();
      }
    }
    Row& r = rows[recent ^ 1];
    recent ^= 1;
    r.frame = frame;
    if (frame < frames)
      frame_out(frame, r.s.data());
    else
      r.s.fill(0);
    return r.s.data();
  };

  out.samples.resize(out_frames * out_ch);
  // `channels` is a constant for mono and stereo, so that their loop unrolls.
  const auto interpolate = [&](auto channels) {
    const std::size_t n = channels;
    for (std::uint64_t k = 0; k < out_frames; ++k) {
      const double position = static_cast<double>(k) * step;
      const auto i0 = static_cast<std::uint64_t>(position);  // the floor: positions are not negative
      const std::uint64_t i1 = std::min(i0 + 1, last);
      const double t = position - static_cast<double>(i0);
      const std::int16_t* a = row(i0);
      const std::int16_t* b = row(i1);
      std::int16_t* dst = &out.samples[k * n];
      for (std::size_t c = 0; c < n; ++c) dst[c] = util::round_to_i16(a[c] + (b[c] - a[c]) * t);
    }
  };
  if (out_ch == 1)
    interpolate(std::integral_constant<std::size_t, 1>{});
  else if (out_ch == 2)
    interpolate(std::integral_constant<std::size_t, 2>{});
  else
    interpolate(out_ch);
  out.frames = out_frames;
  return out;
}

}  // namespace rw_audio::playback
