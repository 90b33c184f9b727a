#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/audio/decode.hpp"

namespace {

using namespace audio_test;
using rw_audio::AudioContainer;
namespace decode = rw_audio::decode;

Bytes with_at(Bytes base, std::size_t size, std::size_t at, std::string_view text) {
  base.resize(size, 0);
  std::copy(text.begin(), text.end(), base.begin() + static_cast<std::ptrdiff_t>(at));
  return base;
}

Bytes frame_pair_after(Bytes lead) {
  for (int i = 0; i < 2; ++i) {
    const Bytes f = mpeg_frame({}, 417);
    lead.insert(lead.end(), f.begin(), f.end());
  }
  return lead;
}

TEST(Detect, RecognisesContainersByTheirLeadingBytes) {
  const std::string_view vorbis_id("\x01vorbis", 7);
  struct Case {
    const char* what;
    Bytes bytes;
    AudioContainer expected;
  };
  const Case cases[] = {
      {"empty", {}, AudioContainer::Unknown},
      {"RIFF/WAVE header", text_bytes("RIFF\x04\x03\x02\x01WAVE"), AudioContainer::Wav},
      {"RIFF with WAV in 11 bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, AudioContainer::Unknown},
      {"RIFF of another form", text_bytes("RIFF\x04\x03\x02\x01" "AVI "), AudioContainer::Unknown},
      {"OpusHead ending at byte 399", with_at(text_bytes("OggS"), 400, 392, "OpusHead"), AudioContainer::OggOpus},
      {"OpusHead ending at byte 400", with_at(text_bytes("OggS"), 401, 393, "OpusHead"), AudioContainer::Unknown},
      {"OpusHead without OggS", with_at(text_bytes("OggX"), 64, 28, "OpusHead"), AudioContainer::Unknown},
      {"Vorbis id in 512 bytes", with_at(text_bytes("OggS"), 512, 505, vorbis_id), AudioContainer::OggVorbis},
      {"Vorbis id in 511 bytes", with_at(text_bytes("OggS"), 511, 28, vorbis_id), AudioContainer::Unknown},
      {"Vorbis id past byte 512", with_at(text_bytes("OggS"), 1024, 506, vorbis_id), AudioContainer::Unknown},
      {"Opus before Vorbis", with_at(with_at(text_bytes("OggS"), 600, 28, "OpusHead"), 600, 100, vorbis_id),
       AudioContainer::OggOpus},
      {"fLaC", text_bytes("fLaC"), AudioContainer::Flac},
      {"ADTS with protection bit set", {0xFF, 0xF1}, AudioContainer::Adts},
      {"ADTS with MPEG-2 marking", {0xFF, 0xF9}, AudioContainer::Adts},
      {"layer bits 01", {0xFF, 0xF2}, AudioContainer::Unknown},
      {"one byte of sync", {0xFF}, AudioContainer::Unknown},
      {"ID3v2.3 tag", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}, AudioContainer::Mp3},
      {"ID3v2.2 tag", {'I', 'D', '3', 2, 0, 0, 0, 0, 1, 0}, AudioContainer::Mp3},
      {"ID3 major version 5", {'I', 'D', '3', 5, 0, 0, 0, 0, 0, 0}, AudioContainer::Unknown},
      {"ID3 revision 0xFF", {'I', 'D', '3', 4, 0xFF, 0, 0, 0, 0, 0}, AudioContainer::Unknown},
      {"ID3 size byte 0x80", {'I', 'D', '3', 4, 0, 0, 0, 0x80, 0, 0}, AudioContainer::Unknown},
      {"ID3 header of 9 bytes", {'I', 'D', '3', 4, 0, 0, 0, 0, 0}, AudioContainer::Unknown},
      {"ID3 major version 5 before frames", frame_pair_after({'I', 'D', '3', 5, 0, 0, 0, 0, 0, 0}),
       AudioContainer::Mp3},
      {"ID3 size byte 0x80 before frames", frame_pair_after({'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 0}),
       AudioContainer::Mp3},
      {"MPEG frames after junk", frame_pair_after(Bytes(100, 0x42)), AudioContainer::Mp3},
      {"a lone MPEG header", mpeg_frame({}, 417), AudioContainer::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(decode::detect(c.bytes), c.expected) << c.what;
}

TEST(HexHead, FirstSixteenBytesInLowerCaseHex) {
  EXPECT_EQ(decode::hex_head({}), "");
  EXPECT_EQ(decode::hex_head(text_bytes("RIFF")), "52 49 46 46");
  Bytes b;
  for (int i = 0; i < 20; ++i) b.push_back(static_cast<std::uint8_t>(0xF0 + i));
  EXPECT_EQ(decode::hex_head(b), "f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff");
}

TEST(Decode, UnknownPayloadNamesItsFirstBytes) {
  const auto empty = decode::decode({});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(),
            rw_core::Error(rw_core::ErrorKind::Parse,
                           {"audio: payload is neither RIFF/WAVE nor a leading ID3v2 tag or MPEG frame", "first bytes: "}));

  // A short Ogg Vorbis payload is not recognised and fails the same way.
  const auto vorbis = decode::decode(with_at(text_bytes("OggS"), 511, 28, std::string_view("\x01vorbis", 7)));
  ASSERT_FALSE(vorbis.ok());
  EXPECT_EQ(vorbis.error().context(),
            (std::vector<std::string>{"audio: payload is neither RIFF/WAVE nor a leading ID3v2 tag or MPEG frame",
                                      "first bytes: 4f 67 67 53 00 00 00 00 00 00 00 00 00 00 00 00"}));
}

}  // namespace
