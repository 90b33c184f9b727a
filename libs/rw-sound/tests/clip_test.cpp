// Clips: the checks of a new clip and the frames kept from decoded audio.
#include <gtest/gtest.h>

#include "rw/audio/decoded.hpp"
#include "rw/sound/clip.hpp"

namespace {

using rw_core::Error;
using rw_core::ErrorKind;
using rw_sound::Clip;

TEST(Clip, ChecksRateChannelsAndLengthInOrder) {
  EXPECT_EQ(Clip::make(0, 3, {}).error(), Error(ErrorKind::Schema, "clip: sample rate is zero"));
  EXPECT_EQ(Clip::make(44100, 3, {}).error(), Error(ErrorKind::Unsupported, "clip: 3 channels (mono and stereo only)"));
  EXPECT_EQ(Clip::make(44100, 0, {}).error(), Error(ErrorKind::Unsupported, "clip: 0 channels (mono and stereo only)"));

  std::vector<std::int16_t> most(Clip::kMaxSamples, 1);
  auto full = Clip::make(22050, 2, std::move(most));
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->frames(), Clip::kMaxSamples / 2);
  full = Clip::make(22050, 2, {});  // let the big one go before the next
  std::vector<std::int16_t> over(Clip::kMaxSamples + 1, 1);
  EXPECT_EQ(Clip::make(22050, 1, std::move(over)).error(),
            Error(ErrorKind::Limit, "clip: 134217729 samples exceed the maximum of 134217728"));
}

TEST(Clip, CopiesShareTheSamples) {
  auto clip = Clip::make(8000, 1, {1, 2, 3}).value();
  const Clip copy = clip;
  EXPECT_EQ(copy.samples().data(), clip.samples().data());
  EXPECT_EQ(copy.rate(), 8000u);
  EXPECT_EQ(copy.channels(), 1);
}

rw_audio::DecodedAudio decoded(std::uint32_t rate, std::uint16_t channels, const std::vector<std::int16_t>& samples) {
  rw_audio::DecodedAudio d;
  for (std::int16_t s : samples) {
    const auto u = static_cast<std::uint16_t>(s);
    d.pcm.push_back(static_cast<std::uint8_t>(u & 0xff));
    d.pcm.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  d.frames = samples.size() / (channels == 0 ? 1 : channels);
  d.sample_rate = rate;
  d.channels = channels;
  return d;
}

TEST(Clip, FromDecodedDropsAPartialLastFrame) {
  auto stereo = Clip::from_decoded(decoded(44100, 2, {1, -2, 3, -4, 5})).value();
  EXPECT_EQ(std::vector<std::int16_t>(stereo.samples().begin(), stereo.samples().end()),
            (std::vector<std::int16_t>{1, -2, 3, -4}));
  EXPECT_EQ(stereo.rate(), 44100u);
  EXPECT_EQ(stereo.frames(), 2u);
  // The checks of a new clip still apply.
  EXPECT_EQ(Clip::from_decoded(decoded(44100, 0, {1, 2})).error().kind(), ErrorKind::Unsupported);
  EXPECT_EQ(Clip::from_decoded(decoded(0, 1, {1})).error(), Error(ErrorKind::Schema, "clip: sample rate is zero"));
}

}  // namespace
