#include "rw/audio/adts.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "rw/core/text.hpp"

namespace rw_audio::adts {
namespace {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

// The shortest decimal that reads back as the same number, without exponent.
std::string plain_decimal(double value) {
  char buf[512];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("?");
}

// a * b, or none when it does not fit.
std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

}  // namespace

rw_core::Result<FittedAudio> fit_window(const DecodedAudio& input, std::uint64_t front_delay, AudioContainer container,
                                        std::string_view label, double duration_seconds) {
  const std::uint64_t rate = input.sample_rate, channels = input.channels, frames = input.frames;
  if (rate == 0 || channels == 0)
    return Error(ErrorKind::Schema, cat(label, ": the decoded cue has no sample rate or no channels"));
  const std::string duration = plain_decimal(duration_seconds);
  if (!std::isfinite(duration_seconds) || !(duration_seconds > 0))
    return Error(ErrorKind::Schema,
                 cat(label, ": the container duration ", duration, " s is not a positive finite number"));

  // 2^64 itself does not fit in the 64-bit frame count, so it is refused too.
  const double wanted_exact = std::round(duration_seconds * static_cast<double>(rate));
  if (!std::isfinite(wanted_exact) || wanted_exact < 1.0 || wanted_exact >= 18446744073709551616.0)
    return Error(ErrorKind::Limit, cat(label, ": ", duration, " s at ", rate, " Hz is not a usable sample count"));
  const auto wanted = static_cast<std::uint64_t>(wanted_exact);

  const auto frame_bytes = checked_mul(channels, 2);
  const auto expected = frame_bytes ? checked_mul(frames, *frame_bytes) : std::nullopt;
  if (!expected || *expected != input.pcm.size())
    return Error(ErrorKind::Schema, {cat(label, ": the decoder's frame count and its PCM length disagree"),
                                     cat(frames, " frames x ", channels, " channel(s) x 2 bytes is not ",
                                         input.pcm.size(), " bytes")});

  const std::uint64_t delay = std::min(front_delay, frames);
  std::uint64_t end = 0;
  if (__builtin_add_overflow(delay, wanted, &end))
    return Error(ErrorKind::Limit, cat(label, ": the sample window overflows"));
  if (frames < end)
    return Error(ErrorKind::Schema,
                 {cat(label, ": the stream is shorter than the container's duration"),
                  cat("container wants ", wanted, " frames at ", rate, " Hz; the stream decoded ", frames, " (", delay,
                      " front delay + ", wanted, " wanted)")});

  const auto from = checked_mul(delay, *frame_bytes);
  const auto to = checked_mul(end, *frame_bytes);
  if (!from || !to) return Error(ErrorKind::Limit, cat(label, ": the window end overflows"));
  if (*to > input.pcm.size() || *from > *to)
    return Error(ErrorKind::Schema, cat(label, ": the sample window lies outside the decoded PCM"));

  FittedAudio out;
  out.audio.pcm.assign(input.pcm.begin() + static_cast<std::ptrdiff_t>(*from),
                       input.pcm.begin() + static_cast<std::ptrdiff_t>(*to));
  out.audio.frames = wanted;
  out.audio.skipped_bytes = 0;
  out.audio.sample_rate = input.sample_rate;
  out.audio.channels = input.channels;
  out.audio.container = container;
  out.decoded_frames = frames;
  out.front_delay = delay;
  out.dropped_tail = frames - end;
  out.wanted_frames = wanted;
  return out;
}

rw_core::Result<FittedAudio> fit_to_duration(const DecodedAudio& input, double duration_seconds) {
  return fit_window(input, kFrontDelay, AudioContainer::Adts, "aac", duration_seconds);
}

}  // namespace rw_audio::adts
