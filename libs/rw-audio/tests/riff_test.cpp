#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/audio/riff.hpp"

namespace {

using namespace audio_test;
using rw_audio::ChunkSpan;
using rw_audio::fourcc;
namespace riff = rw_audio::riff;

const Bytes kPcmFmt = fmt_body(1, 2, 44100, 16);

TEST(RiffParse, HeaderAndChunkErrors) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* line;
  };
  const Bytes eleven = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'};
  Bytes riffx = wav_file({{"fmt ", kPcmFmt}, {"data", {}}});
  riffx[3] = 'X';
  Bytes avi = wav_file({{"fmt ", kPcmFmt}, {"data", {}}});
  std::copy_n("AVI ", 4, avi.begin() + 8);
  const Case cases[] = {
      {"empty", {}, "wav: shorter than a RIFF header"},
      {"eleven bytes", eleven, "wav: shorter than a RIFF header"},
      {"other signature", riffx, "wav: no 'RIFF' signature"},
      {"other form", avi, "wav: 'RIFF' form is not 'WAVE'"},
      {"bare header", wav_file({}), "wav: no 'fmt ' chunk"},
      {"header and a partial chunk header", [] { auto b = wav_file({}); b.resize(19, 0); return b; }(),
       "wav: no 'fmt ' chunk"},
      {"data only", wav_file({{"data", {1, 2}}}), "wav: no 'fmt ' chunk"},
      {"short fmt", wav_file({{"fmt ", Bytes(kPcmFmt.begin(), kPcmFmt.begin() + 14)}, {"data", {}}}),
       "wav: 'fmt ' chunk is shorter than the 16-byte PCM header"},
      {"fmt cut by the payload's end", [] { auto b = wav_file({{"fmt ", kPcmFmt}}); b.pop_back(); return b; }(),
       "wav: 'fmt ' chunk is shorter than the 16-byte PCM header"},
      {"no channels", wav_file({{"fmt ", fmt_body(1, 0, 44100, 16)}, {"data", {}}}),
       "wav: 'fmt ' chunk declares a zero dimension"},
      {"no sample rate", wav_file({{"fmt ", fmt_body(1, 2, 0, 16)}, {"data", {}}}),
       "wav: 'fmt ' chunk declares a zero dimension"},
      {"no bits for PCM", wav_file({{"fmt ", fmt_body(1, 2, 44100, 0)}, {"data", {}}}),
       "wav: 'fmt ' chunk declares a zero dimension"},
      {"no data", wav_file({{"fmt ", kPcmFmt}, {"LIST", {1, 2, 3, 4}}}), "wav: no 'data' chunk"},
  };
  for (const auto& c : cases) {
    const auto r = riff::parse(c.bytes);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), rw_core::Error(rw_core::ErrorKind::Parse, c.line)) << c.what;
  }
  EXPECT_EQ(riff::bad("reason"), rw_core::Error(rw_core::ErrorKind::Parse, "wav: reason"));
}

TEST(RiffParse, ReadsTheFmtFieldsAndTheDataBody) {
  const Bytes fmt = fmt_body(0x11, 1, 22050, 4, {0xF9, 0x01});
  const auto w = riff::parse(wav_file({{"fmt ", fmt}, {"data", {9, 8, 7, 6}}}));
  ASSERT_TRUE(w.ok()) << w.error().display();
  EXPECT_EQ(w->format_tag, 0x11);
  EXPECT_EQ(w->channels, 1);
  EXPECT_EQ(w->sample_rate, 22050u);
  EXPECT_EQ(w->byte_rate, 22050u);
  EXPECT_EQ(w->block_align, 1);
  EXPECT_EQ(w->bits_per_sample, 4);
  EXPECT_EQ(w->data_offset, 12u + 8 + fmt.size() + 8);
  EXPECT_EQ(w->data_len, 4u);
  EXPECT_EQ(w->data_missing, 0u);
}

TEST(RiffParse, OddChunksArePaddedAndFirstChunksCount) {
  // "junk" of 3 bytes has a pad byte; the second fmt and data chunks are not read.
  const auto w = riff::parse(wav_file({{"junk", {1, 2, 3}},
                                   {"fmt ", kPcmFmt},
                                   {"data", {1, 0, 2, 0}},
                                   {"fmt ", fmt_body(1, 1, 8000, 8)},
                                   {"data", {5, 5}}}));
  ASSERT_TRUE(w.ok()) << w.error().display();
  ASSERT_EQ(w->chunks.size(), 5u);
  EXPECT_EQ(w->chunks[0], (ChunkSpan{20, 3, fourcc("junk"), 3}));
  EXPECT_EQ(w->chunks[1], (ChunkSpan{32, 16, fourcc("fmt "), 16}));
  EXPECT_EQ(w->chunks[2], (ChunkSpan{56, 4, fourcc("data"), 4}));
  EXPECT_EQ(w->channels, 2);
  EXPECT_EQ(w->sample_rate, 44100u);
  EXPECT_EQ(w->data_offset, 56u);
}

TEST(RiffParse, EmptyDataChunkEndsTheWalk) {
  const auto w = riff::parse(wav_file({{"fmt ", kPcmFmt}, {"data", {}}, {"LIST", {1, 2, 3, 4}}, {"data", {1, 2}}}));
  ASSERT_TRUE(w.ok()) << w.error().display();
  ASSERT_EQ(w->chunks.size(), 2u);
  EXPECT_EQ(w->chunks[1].id, fourcc("data"));
  EXPECT_EQ(w->data_len, 0u);
  EXPECT_EQ(w->data_missing, 0u);
}

TEST(RiffParse, TruncatedDataChunkReportsWhatIsMissing) {
  Bytes body(200, 7);
  const auto w = riff::parse(wav_file({{"fmt ", kPcmFmt}, {"data", body, 1200}}));
  ASSERT_TRUE(w.ok()) << w.error().display();
  EXPECT_EQ(w->data_len, 200u);
  EXPECT_EQ(w->data_missing, 1000u);
  EXPECT_EQ(w->chunks.back().declared_size, 1200u);

  // A declared size reaching past the payload's end ends the walk there.
  const auto huge = riff::parse(wav_file({{"fmt ", kPcmFmt}, {"data", body, 0xFFFFFFFF}, {"LIST", {}}}));
  ASSERT_TRUE(huge.ok());
  EXPECT_EQ(huge->chunks.size(), 2u);
  EXPECT_EQ(huge->data_len, 208u);  // the list header after it lies within the clamped body
  EXPECT_EQ(huge->data_missing, 0xFFFFFFFFu - 208);
}

TEST(RiffParse, MpegInsideWavMayDeclareNoBits) {
  const auto w = riff::parse(wav_file({{"fmt ", fmt_body(0x55, 2, 44100, 0)}, {"data", {1}}}));
  ASSERT_TRUE(w.ok()) << w.error().display();
  EXPECT_EQ(w->format_tag, 0x55);
}

}  // namespace
