#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>

#include "movie_fixture.hpp"
#include "rw/io/movie/bik.hpp"

using movie_test::BikSpec;
using movie_test::make_bik;
using movie_test::put32;
using rw_core::ErrorKind;
using rw_io::Bik;
using rw_io::BikLayout;

namespace {

rw_core::Result<Bik> parse(const std::vector<std::uint8_t>& b) { return Bik::parse_sized(b, b.size(), BikLayout{}); }

}  // namespace

TEST(MovieBik, ParsesHeaderIndexAndTrack) {
  BikSpec spec;
  spec.tracks = {{{7, 0x00015622, 9}}};  // 22050 Hz in the low half of the second word
  spec.gap = 6;
  const auto bytes = make_bik(spec);
  auto bik = parse(bytes);
  ASSERT_TRUE(bik.ok()) << bik.error().display();
  EXPECT_EQ(bik->index_start, 56u);
  EXPECT_EQ(bik->first_frame_gap, 6u);
  ASSERT_EQ(bik->frames.size(), 3u);
  EXPECT_EQ(bik->frames[0].offset, 56u + 16 + 6);
  EXPECT_EQ(bik->frames[1].length, 300u);
  EXPECT_EQ(bik->frames[2].offset + bik->frames[2].length, bytes.size());
  ASSERT_EQ(bik->tracks.size(), 1u);
  EXPECT_EQ(bik->tracks[0].position, 44u);
  EXPECT_EQ(bik->tracks[0].words[0], 7u);
  EXPECT_EQ(bik->tracks[0].words[2], 9u);
  EXPECT_EQ(bik->terminator, bytes.size());
  EXPECT_EQ(bik->largest_frame, 300u);

  const auto s = bik->summary();
  EXPECT_EQ(s.sample_rate, 22050u);
  EXPECT_TRUE(s.has_audio);
  EXPECT_EQ(s.frames, 3u);
  EXPECT_DOUBLE_EQ(s.seconds, 0.2);
  EXPECT_EQ(s.width, 640u);
}

TEST(MovieBik, SummaryOfRateAndDuration) {
  BikSpec spec;
  spec.frame_lengths.assign(300, 4);
  spec.tracks = {{{0, 4000, 0}}};
  auto bik = parse(make_bik(spec));
  ASSERT_TRUE(bik.ok()) << bik.error().display();
  const auto s = bik->summary();
  EXPECT_DOUBLE_EQ(s.seconds, 20.0);
  EXPECT_TRUE(s.has_audio);
  EXPECT_FALSE(s.sample_rate.has_value());
}

TEST(MovieBik, HeaderRefusals) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> edit;
    ErrorKind kind;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"empty", [](auto& b) { b.clear(); }, ErrorKind::Parse,
       {"file is 0 bytes, shorter than the Bink 1 header (0x2C)", "bytes at 0x00: "}},
      {"short", [](auto& b) { b.resize(20); }, ErrorKind::Parse,
       {"file is 20 bytes, shorter than the Bink 1 header (0x2C)", "bytes at 0x00: 42 49 4B 69 8C 02 00 00 03 00 00 00 2C 01 00 00"}},
      {"other version", [](auto& b) { b[3] = 'h'; }, ErrorKind::Unsupported,
       {"Bink container tag 'BIKh' is not the Bink 1 tag 'BIKi'", "a different Bink version's header is not this header",
        "bytes at 0x00: 42 49 4B 68"}},
      {"control byte", [](auto& b) { b[1] = 0x07; }, ErrorKind::Unsupported,
       {"Bink container tag 'B.Ki' is not the Bink 1 tag 'BIKi'", "a different Bink version's header is not this header",
        "bytes at 0x00: 42 07 4B 69"}},
      {"two tracks before flags", [](auto& b) { put32(b, 40, 2), put32(b, 36, 0x100); }, ErrorKind::Unsupported,
       {"audio track count 2 is not established (observed 0 and 1)",
        "the 12-byte record is only measured for one track; bytes at 0x28..: 02 00 00 00 3C 00 00 00 A0 00 00 00 CC 01 00 00"}},
      {"video flags", [](auto& b) { put32(b, 36, 0x100); }, ErrorKind::Unsupported,
       {"video flags 0x00000100 are not established (0 in every shipped file)",
        "the flags may change the header that follows; not assumed", "bytes at 0x24: 00 01 00 00 00 00 00 00"}},
  };
  for (const auto& c : cases) {
    auto bytes = make_bik({});
    c.edit(bytes);
    auto r = parse(bytes);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind(), c.kind) << c.name;
    EXPECT_EQ(r.error().context(), c.lines) << c.name;
  }
}

TEST(MovieBik, StructuralChecks) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> edit;
    std::vector<std::string> failed;
  };
  const std::vector<Case> cases = {
      {"size field", [](auto& b) { put32(b, 4, 5); }, {"0x04 size field does not match the file length"}},
      {"frame counts differ", [](auto& b) { put32(b, 16, 4); }, {"the two frame-count fields disagree"}},
      {"no frames", [](auto& b) { put32(b, 8, 0), put32(b, 16, 0); },
       {"the two frame-count fields disagree", "the frame index does not fit in the file", "frame offsets are not strictly increasing",
        "the frame-index terminator is not the file length", "a frame is longer than the 0x0C largest-frame field"}},
      {"index past the end", [](auto& b) { put32(b, 8, 1000), put32(b, 16, 1000); },
       {"the frame index does not fit in the file", "frame offsets are not strictly increasing",
        "the frame-index terminator is not the file length", "a frame is longer than the 0x0C largest-frame field"}},
      {"offsets fall", [](auto& b) { put32(b, 48, 1000); },
       {"frame offsets are not strictly increasing", "a frame is longer than the 0x0C largest-frame field"}},
      {"first frame inside the index", [](auto& b) { put32(b, 44, 50); },
       {"frame offsets are not strictly increasing", "a frame is longer than the 0x0C largest-frame field"}},
      {"terminator", [](auto& b) { put32(b, 56, 0x300); },
       {"the frame-index terminator is not the file length", "a frame is longer than the 0x0C largest-frame field"}},
      {"largest frame above every frame", [](auto& b) { put32(b, 12, 301); }, {"a frame is longer than the 0x0C largest-frame field"}},
      {"odd width", [](auto& b) { put32(b, 20, 641); }, {"picture dimensions are not plausible"}},
      {"too tall", [](auto& b) { put32(b, 24, 8194); }, {"picture dimensions are not plausible"}},
      {"frame rate numerator", [](auto& b) { put32(b, 28, 30000), put32(b, 32, 1001); }, {"the frame rate is not plausible"}},
      {"frame rate below one", [](auto& b) { put32(b, 28, 1), put32(b, 32, 2); }, {"the frame rate is not plausible"}},
  };
  for (const auto& c : cases) {
    auto bytes = make_bik({});
    c.edit(bytes);
    EXPECT_EQ(rw_io::verify_sized(bytes, bytes.size(), BikLayout{}).failed(), c.failed) << c.name;
    auto r = parse(bytes);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind(), ErrorKind::Parse);
    const auto& lines = r.error().context();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Bink 1 container failed " + std::to_string(c.failed.size()) + " of 9 structural checks") << c.name;
    std::string joined;
    for (const auto& m : c.failed) joined += (joined.empty() ? "" : "; ") + m;
    EXPECT_EQ(lines[1], joined);
    EXPECT_EQ(lines[2], "bytes at 0x00: " + rw_io::hex_at(bytes, 0, 16));
  }
  // Plausible values on both sides of each bound pass.
  for (auto [num, den] : {std::pair{30u, 1u}, {15u, 1u}, {240u, 2u}, {120u, 1u}, {1u, 1u}, {240u, 240u}}) {
    auto bytes = make_bik({});
    put32(bytes, 28, num), put32(bytes, 32, den);
    EXPECT_TRUE(rw_io::verify_sized(bytes, bytes.size(), BikLayout{}).frame_rate) << num << "/" << den;
  }
}

TEST(MovieBik, ChecksSeeTheWholeFileLengthBeyondTheHead) {
  const auto bytes = make_bik({});
  const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 60);
  auto r = Bik::parse_sized(head, bytes.size(), BikLayout{});
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->frames.size(), 3u);
  EXPECT_FALSE(Bik::parse_sized(head, head.size(), BikLayout{}).ok());
}

TEST(MovieBik, HexAt) {
  const std::vector<std::uint8_t> b = {0x42, 0x49, 0x4B, 0x69, 0x0F};
  EXPECT_EQ(rw_io::hex_at(b, 0, 4), "42 49 4B 69");
  EXPECT_EQ(rw_io::hex_at(b, 3, 16), "69 0F");
  EXPECT_EQ(rw_io::hex_at(b, 5, 4), "");
  EXPECT_EQ(rw_io::hex_at(b, 99, 4), "");
}

TEST(MovieBik, SummarizeFile) {
  movie_test::TempDir dir;
  BikSpec spec;
  spec.frame_lengths.assign(2000, 8);  // the index runs past the first 4 KiB
  spec.tracks = {{{0, 44100, 0}}};
  movie_test::write_bytes(dir / "a.bik", make_bik(spec));
  auto s = Bik::summarize_file(dir / "a.bik");
  ASSERT_TRUE(s.ok()) << s.error().display();
  EXPECT_EQ(s->frames, 2000u);
  EXPECT_EQ(s->sample_rate, 44100u);

  auto missing = Bik::summarize_file(dir / "none.bik");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_EQ(missing.error().context()[0], "open " + (dir / "none.bik").string());
}

TEST(MovieBik, SummarizeFileReadsAtMostEightMiB) {
  // A frame index that would end near 12 MiB: the read stops at 8 MiB and the
  // index no longer fits.
  movie_test::TempDir dir;
  auto bytes = make_bik({});
  const std::uint32_t frames = 3'000'000;
  put32(bytes, 8, frames), put32(bytes, 16, frames);
  const std::uint64_t length = 16u << 20;
  put32(bytes, 4, static_cast<std::uint32_t>(length - 8));
  movie_test::write_bytes(dir / "big.bik", bytes);
  std::filesystem::resize_file(dir / "big.bik", length);
  auto s = Bik::summarize_file(dir / "big.bik");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind(), ErrorKind::Parse);
  EXPECT_NE(s.error().context()[1].find("the frame index does not fit in the file"), std::string::npos) << s.error().display();
}
