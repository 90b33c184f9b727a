#include <gtest/gtest.h>

#include "movie_fixture.hpp"
#include "rw/io/file.hpp"
#include "rw/io/movie/h264.hpp"

using rw_core::ErrorKind;
using rw_io::h264::AccessUnit;
using rw_io::h264::count_access_units;
using rw_io::h264::split_access_units;
using Bytes = std::vector<std::uint8_t>;

namespace {

// 00 00 01, the NAL header byte, then the payload.
Bytes nal(std::uint8_t header, Bytes payload = {}) {
  Bytes out = {0, 0, 1, header};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

TEST(MovieH264, GroupsNalUnitsIntoPictures) {
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<AccessUnit> units;
  };
  const Bytes idr = nal(0x65, {0x80, 0x11});
  const std::vector<Case> cases = {
      {"one slice", idr, {{0, 6}}},
      {"parameter sets then two pictures",
       cat({nal(0x67, {1}), nal(0x68, {2}), nal(0x65, {0x80}), nal(0x41, {0x80, 3})}),
       {{0, 15}, {15, 21}}},
      {"two slices of one picture", cat({nal(0x65, {0x80}), nal(0x65, {0x40})}), {{0, 10}}},
      {"slice header cut off after the NAL header", cat({nal(0x65, {0x80}), nal(0x41)}), {{0, 9}}},
      {"delimiters start pictures whatever follows",
       cat({nal(0x09, {0xF0}), nal(0x67), nal(0x65, {0x80}), nal(0x09, {0xF0}), nal(0x41, {0x00}), nal(0x09, {0xF0})}),
       {{0, 14}, {14, 24}, {24, 29}}},
      {"SEI between pictures stays with the earlier one", cat({nal(0x65, {0x80}), nal(0x06, {5}), nal(0x41, {0x80})}),
       {{0, 10}, {10, 15}}},
      {"four-byte start code", cat({{0}, nal(0x67, {1})}), {{1, 6}}},
      {"zero byte before a later start code ends the earlier unit",
       cat({nal(0x65, {0x80}), {0}, nal(0x41, {0x80})}), {{0, 6}, {6, 11}}},
      {"leading garbage", cat({{7, 7}, nal(0x65, {0x80})}), {{2, 7}}},
      {"a first slice that is not first_mb 0", cat({nal(0x41, {0x40}), nal(0x41, {0x80})}), {{0, 5}, {5, 10}}},
  };
  for (const auto& c : cases) {
    auto units = split_access_units(c.stream);
    ASSERT_TRUE(units.ok()) << c.name << ": " << units.error().display();
    EXPECT_EQ(*units, c.units) << c.name;
    EXPECT_EQ(count_access_units(c.stream).value(), c.units.size()) << c.name;
  }
}

TEST(MovieH264, Refusals) {
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<std::string> lines;
  };
  const std::vector<std::string> not_annex_b = {"the stream is not Annex-B H.264: no 00 00 01 start code",
                                                "expected an Annex-B H.264 stream (an older install's converted pair)"};
  const std::vector<Case> cases = {
      {"empty", {}, not_annex_b},
      {"two bytes", {0, 0}, not_annex_b},
      {"no start code", {0, 0, 0, 2, 0, 1, 1}, not_annex_b},
      {"start code at the end", cat({nal(0x65, {0x80}), {0, 0, 1}}), {"a start code ends the stream with no NAL header"}},
      {"forbidden bit on unit 3", cat({nal(0x67), nal(0x68), nal(0x65, {0x80}), nal(0x85), nal(0x41, {0x80})}),
       {"NAL unit 3 has the forbidden_zero_bit set", "the stream is corrupted, not merely truncated"}},
  };
  for (const auto& c : cases) {
    auto units = split_access_units(c.stream);
    ASSERT_FALSE(units.ok()) << c.name;
    EXPECT_EQ(units.error().kind(), ErrorKind::Parse) << c.name;
    EXPECT_EQ(units.error().context(), c.lines) << c.name;
  }
}

TEST(MovieH264, AccessUnitBound) {
  // One more delimiter (00 00 01 09) than access units are allowed.
  Bytes stream(4 * (rw_io::h264::kMaxAccessUnits + 1), 0);
  for (std::size_t i = 0; i < stream.size(); i += 4) stream[i + 2] = 1, stream[i + 3] = 0x09;
  auto units = split_access_units(stream);
  ASSERT_FALSE(units.ok());
  EXPECT_EQ(units.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(units.error().context()[0], "the stream has more than 1000000 access units");
  stream.resize(stream.size() - 4);
  EXPECT_EQ(count_access_units(stream).value(), rw_io::h264::kMaxAccessUnits);
}

// Streams from the real encoder: several slices per picture, and access unit
// delimiters. The count must agree with what the encoder's own probe decodes.
TEST(MovieH264, CountsAgreeWithTheEncoderOnRealStreams) {
  RW_REQUIRE_FFMPEG();
  movie_test::TempDir dir;
  struct Case {
    const char* name;
    const char* params;
  };
  for (const Case& c : {Case{"slices", "slices=4"}, Case{"delimiters", "aud=1:bframes=2"}}) {
    const auto path = dir / (std::string(c.name) + ".h264");
    RW_FFMPEG_OR_SKIP("libx264", {"-f", "lavfi", "-i", "testsrc2=size=160x96:rate=25:duration=1", "-c:v", "libx264", "-preset",
                                  "ultrafast", "-x264-params", c.params, "-f", "h264", path.string()});
    auto probed = movie_test::run_capture({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                           "stream=nb_read_frames", "-of", "csv=p=0", path.string()});
    ASSERT_TRUE(probed.has_value()) << c.name;
    const auto bytes = rw_io::read_file(path).value();
    EXPECT_EQ(count_access_units(bytes).value(), std::stoull(*probed)) << c.name;
    EXPECT_EQ(count_access_units(bytes).value(), 25u) << c.name;
  }
}
