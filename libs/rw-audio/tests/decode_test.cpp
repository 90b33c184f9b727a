#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "facility.hpp"
#include "fixture.hpp"
#include "rw/audio/adts.hpp"
#include "rw/audio/decode.hpp"
#include "rw/audio/mpeg.hpp"
#include "rw/audio/riff.hpp"
#include "rw/core/text.hpp"

namespace {

using namespace audio_test;
using rw_audio::AudioContainer;
using rw_audio::DecodedAudio;
using rw_core::Error;
using rw_core::ErrorKind;
namespace decode = rw_audio::decode;

constexpr std::size_t kToneFrames = 44100;

DecodedAudio decoded(const Bytes& bytes) {
  auto r = decode::decode(bytes);
  EXPECT_TRUE(r.ok()) << r.error().display();
  return r.ok() ? std::move(r).value() : DecodedAudio{};
}

// ---- WAV ------------------------------------------------------------------

TEST(DecodeWav, PcmComesBackBitExact) {
  const auto samples = tone(22050, 2, 1001);
  const Bytes data = le_samples(samples);
  // An odd-sized chunk ahead of the data and a list after it.
  const Bytes file = wav_file({{"fmt ", fmt_body(1, 2, 22050, 16)}, {"junk", {1, 2, 3}}, {"data", data},
                           {"LIST", text_bytes("INFOabcd")}});
  const DecodedAudio a = decoded(file);
  EXPECT_EQ(a.pcm, data);
  EXPECT_EQ(a.frames, 1001u);
  EXPECT_EQ(a.sample_rate, 22050u);
  EXPECT_EQ(a.channels, 2);
  EXPECT_EQ(a.skipped_bytes, 0u);
  EXPECT_EQ(a.container, AudioContainer::Wav);

  // The same samples behind an extensible header.
  const Bytes ext = wav_file({{"fmt ", fmt_body(0xFFFE, 2, 22050, 16, extensible_pcm(16, 3))}, {"data", data}});
  EXPECT_EQ(decoded(ext), a);

  // Mono 8-bit PCM is widened to 16 bits.
  const DecodedAudio u8 = decoded(wav_file({{"fmt ", fmt_body(1, 1, 8000, 8)}, {"data", {0x80, 0xFF, 0x00}}}));
  EXPECT_EQ(u8.pcm, le_samples({0, 127 * 256, -32768}));
}

TEST(DecodeWav, DataDeclaredBeyondThePayloadIsCountedAsSkipped) {
  const Bytes data = le_samples(tone(8000, 1, 400));
  const DecodedAudio a = decoded(wav_file({{"fmt ", fmt_body(1, 1, 8000, 16)}, {"data", data, 800 + 1000}}));
  EXPECT_EQ(a.skipped_bytes, 1000u);
  EXPECT_EQ(a.frames, 400u);
  EXPECT_EQ(a.pcm, data);
}

TEST(DecodeWav, UnsupportedFormatTagsAreNamed) {
  for (const std::uint16_t tag : {0x0050, 0x0161, 0xABCD}) {
    const auto r = decode::decode(wav_file({{"fmt ", fmt_body(tag, 2, 44100, 16)}, {"data", {0, 0, 0, 0}}}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ErrorKind::Unsupported);
    EXPECT_EQ(r.error().context(), std::vector<std::string>{"wav: format tag 0x" + rw_core::hex_padded(tag, 4) +
                                                            " is not one the decoder reads (PCM, ADPCM, float, "
                                                            "A/mu-law, MP3)"});
  }
  EXPECT_EQ(decode::decode(wav_file({{"fmt ", fmt_body(0x0050, 2, 44100, 16)}, {"data", {}}})).error().context()[0],
            "wav: format tag 0x0050 is not one the decoder reads (PCM, ADPCM, float, A/mu-law, MP3)");
  // Header errors come back as the parser gives them.
  EXPECT_EQ(decode::decode_wav(wav_file({{"data", {1, 2}}})).error(), rw_audio::riff::bad("no 'fmt ' chunk"));
}

TEST(DecodeWav, EncodedTonesDecodeToTheRightLength) {
  const DecodedAudio reference = decoded(tone_file("tone.wav"));
  ASSERT_EQ(reference.frames, kToneFrames);
  // Samples per block of the two ADPCM forms at a 1,024-byte block of stereo.
  const std::uint64_t ms_block = (1024 - 7 * 2) * 2 / 2 + 2, ima_block = (1024 - 4 * 2) * 2 / 2 + 1;
  struct Case {
    const char* file;
    std::uint64_t frames;
    bool exact;  // bit-exact with the PCM file
  };
  const Case cases[] = {
      {"tone_f32.wav", kToneFrames, true},
      {"tone_alaw.wav", kToneFrames, false},
      {"tone_mulaw.wav", kToneFrames, false},
      {"tone_adpcm_ms.wav", (kToneFrames + ms_block - 1) / ms_block * ms_block, false},
      {"tone_adpcm_ima.wav", (kToneFrames + ima_block - 1) / ima_block * ima_block, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const DecodedAudio a = decoded(tone_file(c.file));
    EXPECT_EQ(a.container, AudioContainer::Wav);
    EXPECT_EQ(a.frames, c.frames);
    EXPECT_EQ(a.pcm.size(), c.frames * 4);
    EXPECT_EQ(a.sample_rate, 44100u);
    EXPECT_EQ(a.channels, 2);
    if (c.exact) {
      EXPECT_EQ(a.pcm, reference.pcm);
    }
    EXPECT_GT(tone_share(a, 0), 0.95);
    EXPECT_GT(tone_share(a, 1), 0.95);
    EXPECT_NEAR(rms(a, 0), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(rms(a, 1), 0.25 / std::sqrt(2.0), 0.02);
  }
}

// A WAV file of format tag 0x55 whose data body holds `lead` junk bytes, then
// the MPEG frames of an MP3 file, and declares `missing` bytes more than it has.
Bytes mp3_in_wav(const Bytes& mp3, std::size_t lead, std::uint32_t missing) {
  Bytes data(lead, 0x33);
  data.insert(data.end(), mp3.begin(), mp3.end());
  return wav_file({{"fmt ", fmt_body(0x55, 2, 44100, 0)},
               {"fact", {0, 0, 0, 0}},
               {"data", data, static_cast<std::uint32_t>(data.size()) + missing}});
}

TEST(DecodeWav, MpegInsideWavReportsFrameOffsetAndMissingBytes) {
  const Bytes mp3 = tone_file("tone_bare.mp3");
  const DecodedAudio plain = decoded(mp3);
  ASSERT_EQ(mp3.size() % 2, 0u);  // no pad byte: the declared size reaches past the body
  const DecodedAudio a = decoded(mp3_in_wav(mp3, 36, 500));
  EXPECT_EQ(a.container, AudioContainer::Wav);
  EXPECT_EQ(a.skipped_bytes, 36u + 500u);
  EXPECT_EQ(a.pcm, plain.pcm);
  EXPECT_EQ(a.frames, plain.frames);

  // The encoder tool's own MP3-in-WAV file.
  const DecodedAudio tool = decoded(tone_file("tone_mp3.wav"));
  EXPECT_EQ(tool.container, AudioContainer::Wav);
  EXPECT_GT(tone_share(tool, 0), 0.95);

  // Without a frame pair in the data body.
  const auto none = decode::decode(mp3_in_wav(Bytes(600, 0x11), 0, 0));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), Error(ErrorKind::Parse, "mp3: no confirmed MPEG frame in the payload"));
  // A data chunk cut off before its body.
  Bytes cut = wav_file({{"fmt ", fmt_body(0x55, 2, 44100, 0)}, {"data", {}, 4000}});
  EXPECT_EQ(decode::decode(cut).error(), Error(ErrorKind::Parse, "mp3: no confirmed MPEG frame in the payload"));
}

// ---- MPEG, ADTS, Vorbis, FLAC ------------------------------------------------

TEST(DecodeLossy, TonesDecodeWithTheirRateChannelsAndTone) {
  struct Case {
    const char* file;
    AudioContainer container;
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint64_t skipped;
  };
  const Case cases[] = {
      {"tone_bare.mp3", AudioContainer::Mp3, 44100, 2, 0},
      {"tone_mpeg2.mp3", AudioContainer::Mp3, 22050, 1, 0},
      {"tone_mpeg25.mp3", AudioContainer::Mp3, 8000, 1, 0},
      {"tone.aac", AudioContainer::Adts, 44100, 2, 0},
      {"tone.ogg", AudioContainer::OggVorbis, 44100, 2, 0},
      {"tone.opus", AudioContainer::OggOpus, 48000, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const DecodedAudio a = decoded(tone_file(c.file));
    EXPECT_EQ(a.container, c.container);
    EXPECT_EQ(a.sample_rate, c.rate);
    EXPECT_EQ(a.channels, c.channels);
    EXPECT_EQ(a.skipped_bytes, c.skipped);
    EXPECT_EQ(a.pcm.size(), a.frames * 2 * c.channels);
    // One second, give or take the codecs' priming and padding.
    EXPECT_GE(a.frames, c.rate - 256);
    EXPECT_LE(a.frames, c.rate + 2048);
    for (unsigned ch = 0; ch < c.channels; ++ch) EXPECT_GT(tone_share(a, ch), 0.9) << "channel " << ch;
    EXPECT_NEAR(rms(a, 0), (c.channels == 1 ? 0.375 : 0.5) / std::sqrt(2.0), 0.05);
  }
}

TEST(DecodeMp3, BytesAheadOfTheFirstFrameAreSkipped) {
  const Bytes mp3 = tone_file("tone_bare.mp3");
  const DecodedAudio plain = decoded(mp3);
  Bytes junk(123, 0x42);
  junk.insert(junk.end(), mp3.begin(), mp3.end());
  const DecodedAudio a = decoded(junk);
  EXPECT_EQ(a.container, AudioContainer::Mp3);
  EXPECT_EQ(a.skipped_bytes, 123u);
  EXPECT_EQ(a.pcm, plain.pcm);

  // Behind an ID3v2 tag the skipped bytes are the tag's.
  const Bytes tagged = tone_file("tone_tagged.mp3");
  const auto size = rw_audio::mpeg::syncsafe(std::span<const std::uint8_t, 4>(tagged.data() + 6, 4));
  ASSERT_TRUE(size);
  const DecodedAudio t = decoded(tagged);
  EXPECT_EQ(t.container, AudioContainer::Mp3);
  EXPECT_EQ(t.skipped_bytes, *size + 10u);
  EXPECT_EQ(t.frames, kToneFrames);  // the encoder's delay and padding are taken off

  // Stray bytes after the last frame end the stream like its end.
  Bytes tail = mp3;
  tail.insert(tail.end(), {0x00, 0x12, 0x34, 0x56, 0x78});
  EXPECT_EQ(decoded(tail), plain);

  EXPECT_EQ(decode::decode_mp3(Bytes(900, 0)).error(),
            Error(ErrorKind::Parse, "mp3: no confirmed MPEG frame in the payload"));
}

TEST(DecodeFlac, LosslessPathIsBitExact) {
  const DecodedAudio a = decoded(tone_file("tone.flac"));
  EXPECT_EQ(a.container, AudioContainer::Flac);
  EXPECT_EQ(a.pcm, decoded(tone_file("tone.wav")).pcm);
  EXPECT_EQ(a.frames, kToneFrames);
}

TEST(DecodeAdts, SyncWordIsRequired) {
  const auto r = decode::decode_adts(text_bytes("RIFF"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), Error(ErrorKind::Parse, {"aac: the payload does not start with an ADTS sync word",
                                                "first bytes: 52 49 46 46"}));
  EXPECT_EQ(decode::decode_adts({}).error().context()[1], "first bytes: ");
}

TEST(DecodeAdts, FitsToTheContainerDuration) {
  const DecodedAudio a = decoded(tone_file("tone.aac"));
  const auto fitted = rw_audio::adts::fit_to_duration(a, 1.0);
  ASSERT_TRUE(fitted.ok()) << fitted.error().display();
  EXPECT_EQ(fitted->audio.frames, kToneFrames);
  EXPECT_EQ(fitted->front_delay, 1024u);
  // The encoder's priming delay is what was taken off: the window starts on the tone.
  EXPECT_GT(tone_share(fitted->audio, 0), 0.95);
}

// ---- the general decoding facility ---------------------------------------------

// The ADTS frames of an AAC file, split by their 13-bit length fields.
std::vector<Bytes> adts_frames(const Bytes& aac) {
  std::vector<Bytes> out;
  std::size_t at = 0;
  while (at + 7 <= aac.size()) {
    const std::size_t len = (aac[at + 3] & 3u) << 11 | aac[at + 4] << 3 | aac[at + 5] >> 5;
    if (len < 7 || at + len > aac.size()) break;
    out.emplace_back(aac.begin() + static_cast<std::ptrdiff_t>(at), aac.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  }
  return out;
}

Bytes joined(const std::vector<Bytes>& parts, std::size_t count) {
  Bytes out;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) out.insert(out.end(), parts[i].begin(), parts[i].end());
  return out;
}

TEST(Demux, ProbeFailureNamesThePath) {
  for (const auto& [bytes, skip] : std::vector<std::pair<Bytes, std::uint64_t>>{
           {text_bytes("just some words, no container at all"), 0},
           {{}, 0},
           {tone_file("tone.flac"), 1'000'000}}) {
    const auto r = decode::demux(bytes, skip, "flac");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ErrorKind::Parse);
    ASSERT_EQ(r.error().context().size(), 2u);
    EXPECT_EQ(r.error().context()[0], "flac: no format reader of the decoding facility accepted the payload");
    EXPECT_FALSE(r.error().context()[1].empty());
  }
}

TEST(Demux, ReadsFromTheSkipOffset) {
  const Bytes flac = tone_file("tone.flac");
  Bytes shifted(77, 0);
  shifted.insert(shifted.end(), flac.begin(), flac.end());
  const auto r = decode::demux(shifted, 77, "flac");
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->frames, kToneFrames);
  EXPECT_EQ(r->pcm, decoded(tone_file("tone.wav")).pcm);
}

TEST(Demux, PayloadsNamingOtherFilesOpenNothing) {
  // A tone beside the working folder that a list or playlist names.
  const auto dir = std::filesystem::temp_directory_path() / ("rw-audio-nested-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const Bytes wav = tone_file("tone.wav");
  std::ofstream(dir / "tone.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  for (const char* text : {"ffconcat version 1.0\nfile tone.wav\n",
                           "ffconcat version 1.0\nfile file:tone.wav\n",
                           "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ntone.wav\n#EXT-X-ENDLIST\n"}) {
    const auto r = decode::demux(text_bytes(text), 0, "wav");
    EXPECT_FALSE(r.ok()) << text << " decoded " << r->frames << " frames";
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}

TEST(Demux, ContainerWithoutAudioTrack) {
  const auto r = decode::demux(tone_file("video_only.mkv"), 0, "vorbis");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), Error(ErrorKind::Parse, "vorbis: the container has no audio track"));
}

TEST(Demux, CodecWithoutDecoder) {
  const Bytes wav = wav_file({{"fmt ", fmt_body(0x1234, 2, 44100, 16)}, {"data", Bytes(4096, 1)}});
  const auto r = decode::demux(wav, 0, "wav");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Unsupported);
  ASSERT_EQ(r.error().context().size(), 2u);
  EXPECT_EQ(r.error().context()[0], "wav: no decoder for this codec");
}

TEST(Demux, DecodeFailureSaysHowFarDecodingCame) {
  const auto frames = adts_frames(tone_file("tone.aac"));
  ASSERT_GT(frames.size(), 12u);
  // Ten good frames, then one whose raw data opens a single-channel element
  // that a stereo stream does not have.
  Bytes bad = frames[10];
  std::fill(bad.begin() + 7, bad.end(), std::uint8_t{0x0A});
  Bytes stream = joined(frames, 10);
  stream.insert(stream.end(), bad.begin(), bad.end());
  stream.insert(stream.end(), frames[11].begin(), frames[11].end());
  const auto r = decode::decode(stream);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Parse);
  ASSERT_EQ(r.error().context().size(), 2u);
  EXPECT_EQ(r.error().context()[0], "aac: decode stopped after 10240 frames");
  EXPECT_EQ(r.error().context()[1].rfind("rw error [parse]: aac: decode failed: ", 0), 0u) << r.error().display();
}

TEST(Demux, CutOffLastFrameEndsTheStream) {
  const Bytes aac = tone_file("tone.aac");
  const auto frames = adts_frames(aac);
  const DecodedAudio whole = decoded(joined(frames, frames.size()));
  Bytes cut = joined(frames, frames.size());
  cut.erase(cut.end() - 5, cut.end());
  const DecodedAudio a = decoded(cut);
  EXPECT_EQ(a.frames, whole.frames - 1024);
  EXPECT_EQ(a.pcm, Bytes(whole.pcm.begin(), whole.pcm.end() - 1024 * 4));
}

TEST(Demux, PacketAndSampleBoundsStopDecoding) {
  const Bytes aac = tone_file("tone.aac");
  decode::facility::Bounds packets;
  packets.packets = 5;
  const auto r = decode::facility::run(aac, 0, "aac", packets);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), Error(ErrorKind::Parse, {"aac: decode stopped after 5120 frames",
                                                "rw error [limit]: aac: exceeded the 5-packet decode bound"}));
  // Exactly at the bound is fine.
  packets.packets = adts_frames(aac).size();
  EXPECT_TRUE(decode::facility::run(aac, 0, "aac", packets).ok());

  decode::facility::Bounds samples;
  samples.samples = 3 * 2048;
  const auto s = decode::facility::run(aac, 0, "aac", samples);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), Error(ErrorKind::Parse, {"aac: decode stopped after 3072 frames",
                                                "rw error [limit]: aac: decoded audio exceeded the 6144-sample bound"}));
}

}  // namespace
