#include <gtest/gtest.h>

#include <opus.h>

#include "fixture.hpp"
#include "opus_bound.hpp"
#include "rw/audio/decode.hpp"
#include "rw/audio/opus.hpp"

namespace {

using namespace audio_test;
using rw_audio::AudioContainer;
using rw_core::Error;
using rw_core::ErrorKind;
namespace opus = rw_audio::opus;

// A stream of a head, optionally tags, and the given audio packets; the last
// packet carries `end_granule` and the end-of-stream flag unless it is none.
struct StreamSpec {
  std::uint8_t channels = 2;
  std::uint16_t pre_skip = 0;
  bool tags = false;
  int packets = 2;
  int frame = 960;
  std::optional<std::int64_t> end_granule;
};

Bytes build(const StreamSpec& s) {
  std::vector<OggPacket> packets{{opus_head(s.channels, s.pre_skip), 0}};
  if (s.tags) packets.push_back({opus_tags(), 0});
  const auto audio = opus_tone_packets(s.channels, s.packets, s.frame);
  std::int64_t granule = 0;
  for (std::size_t i = 0; i < audio.size(); ++i) {
    granule += s.frame;
    const bool last = i + 1 == audio.size();
    packets.push_back({audio[i], last && s.end_granule ? *s.end_granule : granule, last && s.end_granule.has_value()});
  }
  return ogg_stream(packets);
}

rw_audio::DecodedAudio decoded(const Bytes& bytes) {
  auto r = opus::decode_opus(bytes);
  EXPECT_TRUE(r.ok()) << r.error().display();
  return r.ok() ? std::move(r).value() : rw_audio::DecodedAudio{};
}

// Frames [from, to) of decoded audio.
Bytes frames_of(const rw_audio::DecodedAudio& a, std::uint64_t from, std::uint64_t to) {
  const std::size_t fb = 2u * a.channels;
  return Bytes(a.pcm.begin() + static_cast<std::ptrdiff_t>(from * fb), a.pcm.begin() + static_cast<std::ptrdiff_t>(to * fb));
}

TEST(OpusDecode, DecodesTheToneAt48kHz) {
  StreamSpec s;
  s.packets = 10;
  const auto a = decoded(build(s));
  EXPECT_EQ(a.frames, 9600u);
  EXPECT_EQ(a.pcm.size(), 9600u * 4);
  EXPECT_EQ(a.sample_rate, 48000u);
  EXPECT_EQ(a.channels, 2);
  EXPECT_EQ(a.container, AudioContainer::OggOpus);
  EXPECT_EQ(a.skipped_bytes, 0u);
  EXPECT_GT(tone_share(a, 0), 0.9);

  s.channels = 1;
  const auto mono = decoded(build(s));
  EXPECT_EQ(mono.channels, 1);
  EXPECT_EQ(mono.frames, 9600u);

  // Reached through the general entry point.
  const Bytes bytes = build(s);
  EXPECT_EQ(rw_audio::decode::decode(bytes).value(), mono);
}

TEST(OpusDecode, TagsAreSkippedOnlyRightAfterTheHead) {
  StreamSpec s;
  s.packets = 3;
  const auto plain = decoded(build(s));
  s.tags = true;
  EXPECT_EQ(decoded(build(s)), plain);

  // In third position the tags packet goes to the decoder like audio, which
  // refuses it.
  const auto audio = opus_tone_packets(2, 2);
  const Bytes third = ogg_stream({{opus_head(2, 0), 0}, {audio[0], 960}, {opus_tags(), 960}, {audio[1], 1920}});
  const auto r = opus::decode_opus(third);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), Error(ErrorKind::Parse, std::string("opus: decode: ") + opus_strerror(OPUS_INVALID_PACKET)));
}

TEST(OpusDecode, PreSkipAndEndGranuleTrim) {
  StreamSpec s;
  s.packets = 2;  // 1,920 frames
  const auto all = decoded(build(s));
  ASSERT_EQ(all.frames, 1920u);

  struct Case {
    const char* what;
    std::optional<std::int64_t> granule;
    std::uint64_t from, to;
  };
  const Case cases[] = {
      {"granule 1,500", 1500, 312, 1500},
      {"granule past the decoded end", 3000, 312, 1920},
      {"granule at the pre-skip", 312, 312, 312},
      {"granule below the pre-skip", 200, 312, 312},
      {"no end of stream", std::nullopt, 312, 1920},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.pre_skip = 312;
    s.end_granule = c.granule;
    const auto a = decoded(build(s));
    EXPECT_EQ(a.frames, c.to - c.from);
    EXPECT_EQ(a.pcm, frames_of(all, c.from, c.to));
  }

  // A pre-skip longer than the stream leaves nothing.
  s.pre_skip = 5000;
  s.end_granule = std::nullopt;
  EXPECT_EQ(decoded(build(s)).frames, 0u);
}

TEST(OpusDecode, HeadOnlyStreamsAreEmpty) {
  for (const bool tags : {false, true}) {
    std::vector<OggPacket> packets{{opus_head(2, 0), 0}};
    if (tags) packets.push_back({opus_tags(), 0});
    const auto a = decoded(ogg_stream(packets));
    EXPECT_EQ(a.frames, 0u);
    EXPECT_TRUE(a.pcm.empty());
    EXPECT_EQ(a.sample_rate, 48000u);
  }
}

TEST(OpusDecode, HeadErrors) {
  Bytes eleven = opus_head(2, 0);
  eleven.resize(11);
  Bytes twelve = opus_head(2, 0);
  twelve.resize(12);
  Bytes damaged = build({});
  damaged[40] ^= 0x01;  // inside the first page: its checksum no longer holds
  struct Case {
    const char* what;
    Bytes bytes;
    ErrorKind kind;
    std::string line;
  };
  const Case cases[] = {
      {"no pages", {}, ErrorKind::Parse, "opus: empty ogg stream"},
      {"first packet not a head", ogg_stream({{opus_tags(), 0}}), ErrorKind::Parse,
       "opus: the first packet is not an OpusHead"},
      {"head of 7 bytes", ogg_stream({{text_bytes("OpusHea"), 0}}), ErrorKind::Parse,
       "opus: the first packet is not an OpusHead"},
      {"head of 11 bytes", ogg_stream({{eleven, 0}}), ErrorKind::Parse, "opus: short OpusHead"},
      {"six channels", ogg_stream({{opus_head(6, 0), 0}}), ErrorKind::Unsupported,
       "opus: 6 channels (the game's audio is mono or stereo)"},
      {"no channels", ogg_stream({{opus_head(0, 0), 0}}), ErrorKind::Unsupported,
       "opus: 0 channels (the game's audio is mono or stereo)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool streaming : {false, true}) {
      const auto e = streaming ? opus::Stream::open(c.bytes).error() : opus::decode_opus(c.bytes).error();
      EXPECT_EQ(e, Error(c.kind, c.line));
    }
  }
  // Twelve bytes are enough.
  EXPECT_TRUE(opus::decode_opus(ogg_stream({{twelve, 0}})).ok());

  // A damaged page is a reader error.
  const auto e = opus::decode_opus(damaged);
  ASSERT_FALSE(e.ok());
  ASSERT_EQ(e.error().context().size(), 1u);
  EXPECT_EQ(e.error().context()[0].rfind("opus: ogg: ", 0), 0u) << e.error().display();
}

TEST(OpusDecode, DamageAfterTheHeadFailsWholly) {
  Bytes b = build({.packets = 4});
  b[b.size() - 10] ^= 0x40;  // the last page's checksum fails
  const auto r = opus::decode_opus(b);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context()[0].rfind("opus: ogg: ", 0), 0u);

  // A packet the decoder refuses: code 3 with a frame count of 0.
  const auto audio = opus_tone_packets(2, 1);
  const Bytes bad = ogg_stream({{opus_head(2, 0), 0}, {audio[0], 960}, {{0x03, 0x00}, 1920}});
  EXPECT_EQ(opus::decode_opus(bad).error(),
            Error(ErrorKind::Parse, std::string("opus: decode: ") + opus_strerror(OPUS_INVALID_PACKET)));
}

TEST(OpusDecode, StreamLongerThanTheBoundFails) {
  const Bytes b = build({.packets = 3});
  EXPECT_TRUE(opus::detail::decode_opus_bounded(b, 2880).ok());
  const auto r = opus::detail::decode_opus_bounded(b, 2879);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), Error(ErrorKind::Limit, "opus: stream longer than an hour"));
}

TEST(OpusChannels, MonoAndStereoOnly) {
  EXPECT_EQ(opus::channels_of(1).value(), opus::ChannelLayout::Mono);
  EXPECT_EQ(opus::channels_of(2).value(), opus::ChannelLayout::Stereo);
  EXPECT_EQ(opus::channels_of(255).error(),
            Error(ErrorKind::Unsupported, "opus: 255 channels (the game's audio is mono or stereo)"));
  EXPECT_EQ(opus::parse_err("x"), Error(ErrorKind::Parse, "opus: x"));
}

TEST(OpusDetect, OggWithOpusHeadInTheFirst400Bytes) {
  EXPECT_TRUE(opus::is_ogg_opus(build({})));
  EXPECT_FALSE(opus::is_ogg_opus(text_bytes("OggSOpus")));
  EXPECT_TRUE(opus::is_ogg_opus(text_bytes("OggSOpusHead")));
  EXPECT_FALSE(opus::is_ogg_opus(text_bytes("OggsOpusHead")));
}

TEST(OpusStream, ReadsWholePacketsUpToTheRequest) {
  const Bytes b = build({.packets = 5});
  auto s = opus::Stream::open(b);
  ASSERT_TRUE(s.ok()) << s.error().display();
  EXPECT_EQ(s->channels(), 2);
  EXPECT_EQ(s->read(0).value(), std::nullopt);
  const auto first = s->read(960).value();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frames, 960u);
  EXPECT_EQ(first->sample_rate, 48000u);
  EXPECT_EQ(first->container, AudioContainer::OggOpus);
  const auto second = s->read(1000).value();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->frames, 1920u);
  EXPECT_EQ(s->delivered(), 2880u);
  const auto rest = s->read(100000).value();
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->frames, 1920u);
  EXPECT_EQ(s->read(960).value(), std::nullopt);
  EXPECT_EQ(s->read(960).value(), std::nullopt);
}

TEST(OpusStream, PiecesAddUpToTheWholeDecode) {
  // The end granule cuts into the last packet, as an encoder's padding does
  // (the stream learns it only when it decodes that packet).
  for (const auto& spec : {StreamSpec{.pre_skip = 312, .tags = true, .packets = 7, .end_granule = 6000},
                           StreamSpec{.channels = 1, .pre_skip = 1500, .packets = 6, .frame = 480},
                           StreamSpec{.pre_skip = 100, .packets = 4, .frame = 2880, .end_granule = 11000}}) {
    const Bytes b = build(spec);
    const auto whole = decoded(b);
    for (const std::uint64_t piece : {1u, 700u, 960u, 4000u}) {
      SCOPED_TRACE(testing::Message() << "pieces of " << piece << ", pre-skip " << spec.pre_skip);
      auto s = opus::Stream::open(b);
      ASSERT_TRUE(s.ok());
      EXPECT_EQ(s->pre_skip(), spec.pre_skip);
      EXPECT_EQ(s->pre_skip_left(), spec.pre_skip);
      Bytes joined;
      for (int guard = 0; guard < 1000; ++guard) {
        auto r = s->read(piece);
        ASSERT_TRUE(r.ok()) << r.error().display();
        if (!r.value()) break;
        EXPECT_GT(r.value()->frames, 0u);
        joined.insert(joined.end(), r.value()->pcm.begin(), r.value()->pcm.end());
      }
      EXPECT_EQ(joined, whole.pcm);
      EXPECT_EQ(s->delivered(), whole.frames);
      EXPECT_EQ(s->end_granule(), spec.end_granule ? std::optional<std::uint64_t>(*spec.end_granule) : std::nullopt);
    }
  }
}

TEST(OpusStream, ReadErrorsComeBack) {
  const auto audio = opus_tone_packets(2, 1);
  const Bytes bad = ogg_stream({{opus_head(2, 0), 0}, {audio[0], 960}, {{0x03, 0x00}, 1920}});
  auto s = opus::Stream::open(bad);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->read(960).value()->frames, 960u);
  EXPECT_EQ(s->read(960).error(),
            Error(ErrorKind::Parse, std::string("opus: decode: ") + opus_strerror(OPUS_INVALID_PACKET)));
}

}  // namespace
