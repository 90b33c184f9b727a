#include <gtest/gtest.h>

#include <array>

#include "fixture.hpp"
#include "rw/audio/mpeg.hpp"

namespace {

using namespace audio_test;
using rw_audio::FrameParams;
namespace mpeg = rw_audio::mpeg;

TEST(MpegSyncsafe, SevenBitBytesMostSignificantFirst) {
  const std::array<std::uint8_t, 4> zero{0, 0, 0, 0}, one{0, 0, 0, 1}, mixed{0x01, 0x02, 0x03, 0x04},
      max{0x7F, 0x7F, 0x7F, 0x7F}, high{0x00, 0x00, 0x80, 0x00}, top{0xFF, 0, 0, 0};
  EXPECT_EQ(mpeg::syncsafe(zero), 0u);
  EXPECT_EQ(mpeg::syncsafe(one), 1u);
  EXPECT_EQ(mpeg::syncsafe(mixed), (1u << 21) + (2u << 14) + (3u << 7) + 4u);
  EXPECT_EQ(mpeg::syncsafe(max), (1u << 28) - 1);
  EXPECT_EQ(mpeg::syncsafe(high), std::nullopt);
  EXPECT_EQ(mpeg::syncsafe(top), std::nullopt);
}

// Frame parameters and lengths against a table worked out by hand from the
// two standards' tables.
TEST(MpegFrame, HeadersGiveTheStandardRatesAndLengths) {
  struct Case {
    MpegHeader h;
    std::uint32_t kbps, hz, samples, length;
    std::uint8_t version, layer;
  };
  const Case cases[] = {
      // MPEG-1 Layer III
      {{3, 1, 9, 0, 0}, 128, 44100, 1152, 417, 2, 2},
      {{3, 1, 9, 0, 1}, 128, 44100, 1152, 418, 2, 2},
      {{3, 1, 14, 1, 0}, 320, 48000, 1152, 960, 2, 2},
      {{3, 1, 1, 2, 0}, 32, 32000, 1152, 144, 2, 2},
      {{3, 1, 5, 0, 0}, 64, 44100, 1152, 208, 2, 2},
      // MPEG-1 Layer II
      {{3, 2, 10, 0, 0}, 192, 44100, 1152, 626, 2, 1},
      {{3, 2, 14, 1, 1}, 384, 48000, 1152, 1153, 2, 1},
      {{3, 2, 1, 2, 0}, 32, 32000, 1152, 144, 2, 1},
      // MPEG-1 Layer I: whole four-byte slots
      {{3, 3, 14, 2, 0}, 448, 32000, 384, 672, 2, 0},
      {{3, 3, 14, 2, 1}, 448, 32000, 384, 676, 2, 0},
      {{3, 3, 1, 0, 0}, 32, 44100, 384, 32, 2, 0},
      {{3, 3, 9, 1, 0}, 288, 48000, 384, 288, 2, 0},
      // MPEG-2
      {{2, 1, 1, 0, 0}, 8, 22050, 576, 26, 1, 2},
      {{2, 1, 14, 1, 0}, 160, 24000, 576, 480, 1, 2},
      {{2, 2, 14, 2, 0}, 160, 16000, 1152, 1440, 1, 1},
      {{2, 3, 14, 0, 0}, 256, 22050, 384, 556, 1, 0},
      {{2, 3, 9, 2, 1}, 144, 16000, 384, 436, 1, 0},
      // MPEG-2.5: half the MPEG-2 rates
      {{0, 1, 8, 0, 0}, 64, 11025, 576, 417, 0, 2},
      {{0, 1, 8, 1, 0}, 64, 12000, 576, 384, 0, 2},
      {{0, 1, 1, 2, 0}, 8, 8000, 576, 72, 0, 2},
      {{0, 2, 14, 2, 0}, 160, 8000, 1152, 2880, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version bits " << c.h.version_bits << " layer bits " << c.h.layer_bits
                                    << " rate index " << c.h.rate_index << " sr index " << c.h.sr_index);
    const auto f = mpeg::frame_parameters(mpeg_header(c.h), 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bit_rate, c.kbps);
    EXPECT_EQ(f->sample_rate, c.hz);
    EXPECT_EQ(f->samples_per_frame, c.samples);
    EXPECT_EQ(f->version, c.version);
    EXPECT_EQ(f->layer, c.layer);
    EXPECT_EQ(f->padding, c.h.padding);
    EXPECT_EQ(mpeg::frame_length(*f), c.length);
  }
}

TEST(MpegFrame, ReadsCrcPaddingAndChannelMode) {
  MpegHeader h;
  h.protection_bit = false;
  h.padding = 1;
  h.mode = 3;
  Bytes b(5, 0);
  const Bytes header = mpeg_header(h);
  b.insert(b.end(), header.begin(), header.end());
  const auto f = mpeg::frame_parameters(b, 5);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->has_crc);
  EXPECT_EQ(f->padding, 1);
  EXPECT_EQ(f->channel_mode, 3);
  EXPECT_FALSE(mpeg::frame_parameters(mpeg_header({}), 0)->has_crc);
}

TEST(MpegFrame, RefusesReservedAndFreeFormatHeaders) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::uint64_t at = 0;
  };
  MpegHeader reserved_version, reserved_layer, free_format, bad_rate, reserved_sr;
  reserved_version.version_bits = 1;
  reserved_layer.layer_bits = 0;
  free_format.rate_index = 0;
  bad_rate.rate_index = 15;
  reserved_sr.sr_index = 3;
  const Bytes good = mpeg_header({});
  const Case cases[] = {
      {"reserved version", mpeg_header(reserved_version)},
      {"reserved layer", mpeg_header(reserved_layer)},
      {"free format", mpeg_header(free_format)},
      {"bit-rate index 15", mpeg_header(bad_rate)},
      {"reserved sample rate", mpeg_header(reserved_sr)},
      {"eleven-bit sync missing", {0xFF, 0xDB, 0x90, 0x00}},
      {"first byte not 0xFF", {0xFE, 0xFB, 0x90, 0x00}},
      {"three bytes", Bytes(good.begin(), good.begin() + 3)},
      {"position at the end", good, 4},
      {"position past the end", good, 1000},
      {"position near the 64-bit end", good, ~std::uint64_t{0} - 1},
  };
  for (const auto& c : cases) EXPECT_FALSE(mpeg::frame_parameters(c.bytes, c.at)) << c.what;
}

// Two frames of 128 kbit/s at 44.1 kHz (417 bytes each) after `lead` bytes.
Bytes frame_pair(std::size_t lead, std::uint8_t fill = 0) {
  Bytes b(lead, fill);
  for (int i = 0; i < 2; ++i) {
    const Bytes f = mpeg_frame({}, 417);
    b.insert(b.end(), f.begin(), f.end());
  }
  return b;
}

TEST(MpegScan, ConfirmsAFrameByTheHeaderOneFrameLater) {
  EXPECT_EQ(mpeg::scan_sync(frame_pair(0), 0), 0u);
  EXPECT_EQ(mpeg::scan_sync(frame_pair(33), 0), 33u);
  // The second frame has no third to confirm it.
  EXPECT_EQ(mpeg::scan_sync(frame_pair(33), 34), std::nullopt);

  // A lone header is not a frame.
  EXPECT_EQ(mpeg::scan_sync(mpeg_frame({}, 417), 0), std::nullopt);

  // A false sync ahead of the real frames is passed over.
  Bytes b = mpeg_header({});
  b.resize(40, 0x11);
  const Bytes real = frame_pair(0);
  b.insert(b.end(), real.begin(), real.end());
  EXPECT_EQ(mpeg::scan_sync(b, 0), 40u);
}

TEST(MpegScan, ConfirmsMpeg25FramesAtTheirRealLength) {
  // 8 kbit/s at 8 kHz: 72-byte frames (at 16 kHz they would be 36 bytes).
  MpegHeader h;
  h.version_bits = 0;
  h.rate_index = 1;
  h.sr_index = 2;
  Bytes b;
  for (int i = 0; i < 2; ++i) {
    const Bytes f = mpeg_frame(h, 72);
    b.insert(b.end(), f.begin(), f.end());
  }
  EXPECT_EQ(mpeg::scan_sync(b, 0), 0u);
}

TEST(MpegScan, SecondHeaderMayDifferInRateVersionAndLayer) {
  Bytes b = mpeg_frame({}, 417);  // MPEG-1 Layer III, 44.1 kHz
  MpegHeader other;
  other.version_bits = 2;  // MPEG-2 Layer II at 16 kHz
  other.layer_bits = 2;
  other.sr_index = 2;
  const Bytes second = mpeg_header(other);
  b.insert(b.end(), second.begin(), second.end());
  EXPECT_EQ(mpeg::scan_sync(b, 0), 0u);
}

// An ID3v2 header with the given major version, revision byte and size bytes.
Bytes id3(std::uint8_t major, std::array<std::uint8_t, 4> size, std::uint8_t revision = 0) {
  return {'I', 'D', '3', major, revision, 0, size[0], size[1], size[2], size[3]};
}

TEST(MpegFraming, SearchesAfterTheLeadingTag) {
  // An 868-byte tag body (ending at 878) that holds a frame pair of its own at
  // offset 10: the search starts at the tag's end and finds the audio there.
  Bytes b = id3(3, {0, 0, 6, 100});
  const Bytes pair = frame_pair(0);
  b.insert(b.end(), pair.begin(), pair.end());
  b.resize(878, 0);
  b.insert(b.end(), pair.begin(), pair.end());
  EXPECT_EQ(mpeg::framing(b), (rw_audio::Framing{true, 878}));
  EXPECT_EQ(mpeg::frame_offset(b), 878u);
}

TEST(MpegFraming, FallsBackToTheStartWhenNothingFollowsTheTag) {
  // Frames only inside the tag's declared body.
  Bytes b = id3(4, {0, 0, 7, 0});  // 896 bytes of tag body
  const Bytes inside = frame_pair(3);
  b.insert(b.end(), inside.begin(), inside.end());
  b.resize(906, 0);
  EXPECT_EQ(mpeg::framing(b), (rw_audio::Framing{true, 13}));
}

TEST(MpegFraming, TagReachingPastTheEndScansFromItsHeaderEnd) {
  Bytes b = id3(3, {0x7F, 0x7F, 0x7F, 0x7F});
  const Bytes audio = frame_pair(0);
  b.insert(b.end(), audio.begin(), audio.end());
  EXPECT_EQ(mpeg::framing(b), (rw_audio::Framing{true, 10}));
}

TEST(MpegFraming, NotFoundWithoutAFramePair) {
  EXPECT_EQ(mpeg::framing({}), rw_audio::Framing{});
  EXPECT_EQ(mpeg::framing(Bytes(4000, 0xFF)), rw_audio::Framing{});
  EXPECT_EQ(mpeg::frame_offset(id3(3, {0, 0, 0, 0})), std::nullopt);
}

}  // namespace
