#include "rw/sound/clip.hpp"

#include "rw/audio/decoded.hpp"
#include "rw/audio/playback.hpp"
#include "rw/core/text.hpp"

namespace rw_sound {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;

rw_core::Result<Clip> Clip::make(std::uint32_t rate, std::uint16_t channels, std::vector<std::int16_t> samples) {
  if (rate == 0) return Error(ErrorKind::Schema, "clip: sample rate is zero");
  if (channels != 1 && channels != 2) {
    return Error(ErrorKind::Unsupported, cat("clip: ", channels, " channels (mono and stereo only)"));
  }
  if (samples.size() > kMaxSamples) {
    return Error(ErrorKind::Limit, cat("clip: ", samples.size(), " samples exceed the maximum of ", kMaxSamples));
  }
  return Clip(rate, channels, std::make_shared<const std::vector<std::int16_t>>(std::move(samples)));
}

rw_core::Result<Clip> Clip::from_decoded(const rw_audio::DecodedAudio& decoded) {
  std::vector<std::int16_t> samples = rw_audio::playback::samples_i16(decoded);
  const std::size_t per_frame = decoded.channels == 0 ? 1 : decoded.channels;
  samples.resize(samples.size() - samples.size() % per_frame);
  return make(decoded.sample_rate, decoded.channels, std::move(samples));
}

}  // namespace rw_sound
