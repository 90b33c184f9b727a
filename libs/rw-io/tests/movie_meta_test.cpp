#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "movie_fixture.hpp"
#include "rw/io/movie/meta.hpp"

using rw_core::ErrorKind;
using rw_io::Crop;
using rw_io::decide_crop;
using rw_io::VideoMeta;

namespace {

std::optional<VideoMeta> parse_meta(std::string_view text) {
  return VideoMeta::parse(rw_io::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The crop report line the encoder prints for one frame.
std::string report(const std::string& crop) {
  return "[Parsed_cropdetect_0 @ 0x55d0] x1:0 x2:639 y1:64 y2:415 w:640 h:352 x:0 y:64 pts:3 t:0.1 crop=" + crop + "\n";
}

}  // namespace

TEST(MovieCrop, DecisionFromReports) {
  struct Case {
    const char* name;
    std::string tail;
    std::uint32_t w, h;
    std::optional<Crop> crop;
  };
  const std::vector<Case> cases = {
      {"letterbox", report("640:352:0:64"), 640, 480, Crop{0, 64, 640, 352}},
      {"bars 60 and 66", report("640:354:0:60"), 640, 480, Crop{0, 60, 640, 360}},
      {"bars 60 and 70", report("640:350:0:60"), 640, 480, std::nullopt},
      {"bars of 31", report("640:418:0:31"), 640, 480, std::nullopt},
      {"bars of 33 cut as 32", report("640:414:0:33"), 640, 480, Crop{0, 32, 640, 416}},
      {"disagreeing reports keep the smallest margins", report("640:352:0:64") + report("640:360:0:60"), 640, 480,
       Crop{0, 60, 640, 360}},
      {"last report on a line counts", "crop=640:480:0:0 crop=640:352:0:64\r\n", 640, 480, Crop{0, 64, 640, 352}},
      {"five values use the first four", "crop= 640:352:0:64:9 tail\n", 640, 480, Crop{0, 64, 640, 352}},
      {"half the height", report("640:240:0:120"), 640, 480, std::nullopt},
      {"both bars", report("640:360:40:60"), 720, 480, Crop{40, 60, 640, 360}},
      {"no reports", "nothing here\ncrop=1:2:3\ncrop=a:1:1:1\n", 640, 480, std::nullopt},
      {"zero height", report("640:352:0:64"), 640, 0, std::nullopt},
      {"report wider than the picture", report("4000:352:0:64"), 640, 480, Crop{0, 64, 640, 352}},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_crop(c.tail, c.w, c.h), c.crop) << c.name;
}

TEST(MovieCrop, SidecarTextsRoundTrip) {
  movie_test::TempDir dir;
  for (const std::optional<Crop>& crop : {std::optional<Crop>{}, std::optional<Crop>{Crop{0, 64, 640, 352}},
                                          std::optional<Crop>{Crop{4294967295u, 1, 4294967295u, 1}}}) {
    ASSERT_TRUE(rw_io::write_crop_sidecar(dir / "m.crop", crop).ok());
    EXPECT_EQ(rw_io::parse_crop_sidecar(movie_test::read_text(dir / "m.crop")).value(), crop);
  }
  EXPECT_EQ(movie_test::read_text(dir / "m.crop"), "crop=4294967295:1:4294967295:1");
  EXPECT_EQ(rw_io::crop_filter_args(Crop{0, 64, 640, 352}), (std::vector<std::string>{"-vf", "crop=640:352:0:64"}));
  EXPECT_TRUE(rw_io::crop_filter_args(std::nullopt).empty());

  auto unwritable = rw_io::write_crop_sidecar(dir / "missing" / "m.crop", std::nullopt);
  ASSERT_FALSE(unwritable.ok());
  EXPECT_EQ(unwritable.error().context()[0], "write the crop sidecar " + (dir / "missing" / "m.crop").string());
}

TEST(MovieCrop, SidecarParsing) {
  EXPECT_EQ(rw_io::parse_crop_sidecar("NONE").value(), std::nullopt);
  EXPECT_EQ(rw_io::parse_crop_sidecar("  none \n").value(), std::nullopt);
  EXPECT_EQ(rw_io::parse_crop_sidecar("crop=+640:352:0:64").value(), (Crop{0, 64, 640, 352}));
  for (const char* bad : {"crop=0:352:0:64", "crop=640:0:0:64", "crop=640:352:0", "crop=640:352:0:64:1", "Crop=640:352:0:64",
                          "crop=", "crop=640:352:-1:64", "crop=4294967296:1:0:0", "nonesuch", ""}) {
    auto r = rw_io::parse_crop_sidecar(std::string(bad) + "\n");
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().kind(), ErrorKind::Parse);
    EXPECT_EQ(r.error().context(), (std::vector<std::string>{"the crop sidecar is neither 'none' nor crop=W:H:X:Y", bad})) << bad;
  }
}

TEST(MovieOgg, OpusHeadCheck) {
  movie_test::TempDir dir;
  auto with_head_at = [](std::size_t at) {
    std::string s = "OggS" + std::string(at - 4, '\0') + "OpusHead" + std::string(20, '\1');
    return s;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string first_line;  // empty when the check passes
  };
  const std::vector<Case> cases = {
      {"head at 28", with_head_at(28), ""},
      {"head ends at byte 400", with_head_at(392), ""},
      {"head starts at 393", with_head_at(393), "the produced Ogg stream has no OpusHead page"},
      {"three bytes", "Ogg", "the produced audio is not an Ogg stream"},
      {"other container", "RIFF....OpusHead", "the produced audio is not an Ogg stream"},
      {"short file with head", "OggSOpusHead", ""},
  };
  for (const auto& c : cases) {
    movie_test::write_text(dir / "a.opus", c.bytes);
    auto r = rw_io::check_ogg_opus_head(dir / "a.opus");
    if (c.first_line.empty()) {
      EXPECT_TRUE(r.ok()) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error().kind(), ErrorKind::Parse);
      EXPECT_EQ(r.error().context(), (std::vector<std::string>{c.first_line, "produced " + (dir / "a.opus").string()})) << c.name;
    }
  }
  auto missing = rw_io::check_ogg_opus_head(dir / "none.opus");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_EQ(missing.error().context()[0], "open the produced audio " + (dir / "none.opus").string());
}

TEST(MovieMeta, WritesTheFiveLines) {
  EXPECT_EQ((VideoMeta{20.0, 15, 1, true}.to_text()),
            "emberlane.video.meta.v1\nfps_numerator=15\nfps_denominator=1\nduration_milliseconds=20000\naudio=1\n");
  struct Case {
    double seconds;
    std::string millis;
  };
  for (const Case& c : {Case{1.2345, "1235"}, Case{0.0005, "1"}, Case{-3.0, "0"}, Case{std::nan(""), "0"},
                        Case{1e300, "18446744073709551615"}, Case{std::numeric_limits<double>::infinity(), "18446744073709551615"}}) {
    EXPECT_NE((VideoMeta{c.seconds, 1, 1, false}.to_text()).find("\nduration_milliseconds=" + c.millis + "\n"), std::string::npos)
        << c.seconds;
  }
  EXPECT_NE((VideoMeta{1.0, 30, 0, false}.to_text()).find("\nfps_denominator=1\n"), std::string::npos);
}

TEST(MovieMeta, RoundTripsThroughTheReader) {
  for (const VideoMeta& m : std::vector<VideoMeta>{{20.0, 15, 1, true}, {1.2345, 30000, 1001, false}, {0.0, 1, 7, true}}) {
    auto back = parse_meta(m.to_text());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->fps_numerator, m.fps_numerator);
    EXPECT_EQ(back->fps_denominator, m.fps_denominator);
    EXPECT_EQ(back->audio, m.audio);
    EXPECT_DOUBLE_EQ(back->duration, std::round(m.duration * 1000.0) / 1000.0);
  }
  EXPECT_FALSE(parse_meta(VideoMeta{1.0, 0, 1, false}.to_text()).has_value());
}

TEST(MovieMeta, Reader) {
  const std::string head = "emberlane.video.meta.v1\n";
  const std::string body = "fps_numerator=15\nfps_denominator=1\nduration_milliseconds=1500\n";
  auto ok = parse_meta(head + body + "audio=1");
  ASSERT_TRUE(ok.has_value());
  EXPECT_DOUBLE_EQ(ok->duration, 1.5);
  EXPECT_TRUE(ok->audio);

  struct AudioCase {
    const char* line;
    bool audio;
  };
  for (const AudioCase& c : {AudioCase{"audio=0", false}, AudioCase{"audio = 0 ", false}, AudioCase{"audio=false", true},
                             AudioCase{"audio=", true}, AudioCase{"audio=1", true}}) {
    auto m = parse_meta(head + body + c.line + "\n");
    ASSERT_TRUE(m.has_value()) << c.line;
    EXPECT_EQ(m->audio, c.audio) << c.line;
  }
  // Extra keys, carriage returns, repeated keys and spacing are accepted.
  auto loose = parse_meta("  emberlane.video.meta.v1 \r\nnote=x\r\nfps_numerator = +24\r\nfps_numerator=25\nno equals sign\n" +
                          std::string("fps_denominator=1\nduration_milliseconds=0\naudio=0\r\n"));
  ASSERT_TRUE(loose.has_value());
  EXPECT_EQ(loose->fps_numerator, 25u);

  for (const std::string& bad :
       {head, std::string("emberlane.video.meta.v1"), std::string("emberlane.video.meta.v2\n") + body + "audio=1\n",
        head + body, head + "fps_numerator=15\nfps_denominator=0\nduration_milliseconds=1\naudio=1\n",
        head + "fps_numerator=-1\nfps_denominator=1\nduration_milliseconds=1\naudio=1\n",
        head + "fps_numerator=15\nfps_denominator=1\nduration_milliseconds=1.5\naudio=1\n",
        head + "fps_numerator=4294967296\nfps_denominator=1\nduration_milliseconds=1\naudio=1\n",
        head + "FPS_NUMERATOR=15\nfps_denominator=1\nduration_milliseconds=1\naudio=1\n", head + body + "audio=\xff\n"}) {
    EXPECT_FALSE(parse_meta(bad).has_value()) << bad;
  }
}
