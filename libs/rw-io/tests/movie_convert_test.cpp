#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "movie_fixture.hpp"
#include "rw/io/file.hpp"
#include "rw/io/movie/h264.hpp"
#include "rw/io/movie/transcoder.hpp"

using movie_test::BikSpec;
using movie_test::TempDir;
using rw_core::ErrorKind;
using rw_io::Crop;
using rw_io::Transcoder;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// An encoder stand-in: it lists libx264, reports a letterbox when asked for
// the crop, and for the stream pair logs its arguments, finds the two output
// paths after "-f h264" and "-f ogg" and then runs `behaviour`.
fs::path encoder_stub(const TempDir& dir, const std::string& behaviour) {
  return movie_test::write_script(dir / "ffmpeg",
                                  "case \" $* \" in *\" -encoders \"*) echo ' V....D libx264  H.264'; exit 0;; esac\n"
                                  "case \"$*\" in *cropdetect*)\n"
                                  "  printf 'out_time_us=100000\\n' > \"${2#file:}\"; sleep 0.1\n"
                                  "  echo '[Parsed_cropdetect_0 @ 0x1] x1:0 x2:639 y1:64 y2:415 crop=640:352:0:64' >&2; exit 0;;\n"
                                  "esac\n"
                                  "printf '%s\\n' \"$@\" > '" +
                                      (dir / "args.log").string() +
                                      "'\n"
                                      "prev=; want=; video=; audio=\n"
                                      "for a in \"$@\"; do\n"
                                      "  case \"$want\" in v) video=${a#file:};; a) audio=${a#file:};; esac\n"
                                      "  want=\n"
                                      "  if [ \"$prev\" = -f ]; then case \"$a\" in h264) want=v;; ogg) want=a;; esac; fi\n"
                                      "  prev=$a\n"
                                      "done\n"
                                      "p=${2#file:}\n" +
                                      behaviour);
}

// Writes `frames` one-slice pictures and, when asked for, an Ogg Opus head.
std::string produce(int frames, bool opus_head = true) {
  return "i=0; : > \"$video\"\n"
         "while [ $i -lt " +
         std::to_string(frames) +
         " ]; do printf '\\000\\000\\001\\145\\210' >> \"$video\"; i=$((i+1)); done\n"
         "[ -z \"$audio\" ] || printf 'OggS\\000\\002" +
         std::string(opus_head ? "OpusHead" : "Vorbis--") +
         "\\001' > \"$audio\"\n"
         "printf 'out_time_us=100000\\nprogress=continue\\n' >> \"$p\"; sleep 0.1\n"
         "printf 'out_time_us=180000\\nprogress=end\\n' >> \"$p\"\n";
}

fs::path write_movie(const fs::path& path, bool audio, std::uint32_t rate = 22050) {
  BikSpec spec;
  if (audio) spec.tracks = {{{0, rate, 0}}};
  fs::create_directories(path.parent_path());
  movie_test::write_bytes(path, movie_test::make_bik(spec));
  return path;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    out.push_back(text.substr(from, end - from));
    from = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

}  // namespace

TEST(MovieConvert, ConvertsAMovieWithAudioAndCrop) {
  TempDir dir;
  const fs::path input = write_movie(dir / "src/Intro Movie.final.bik", true);
  const fs::path out = dir / "out/nested";
  Transcoder t;
  t.program = encoder_stub(dir, produce(3));
  t.limit_threads = true;
  std::vector<double> progress;
  auto report = t.transcode_streams_progress(input, out, nullptr, [&](double f) { progress.push_back(f); });
  ASSERT_TRUE(report.ok()) << report.error().display();

  EXPECT_EQ(report->source, input);
  EXPECT_EQ(report->video, out / "Intro-Movie-final.h264");
  EXPECT_EQ(report->audio, out / "Intro-Movie-final.opus");
  EXPECT_EQ(report->video_bytes, 15u);
  EXPECT_EQ(report->audio_bytes, 15u);
  EXPECT_EQ(report->access_units, 3u);
  EXPECT_EQ(report->crop, (Crop{0, 64, 640, 352}));
  EXPECT_EQ(report->summary.frames, 3u);
  EXPECT_EQ(report->summary.sample_rate, 22050u);
  EXPECT_GE(report->elapsed, 0.0);
  EXPECT_EQ(names_in(out), (std::set<std::string>{"Intro-Movie-final.h264", "Intro-Movie-final.opus", "Intro-Movie-final.crop"}));
  EXPECT_EQ(movie_test::read_text(out / "Intro-Movie-final.crop"), "crop=640:352:0:64");

  // The whole command line; the outputs go to temporary names beside the final ones.
  const auto args = lines_of(movie_test::read_text(dir / "args.log"));
  const std::vector<std::string> expected_head = {"-nostats", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i",
                                                  "file:" + input.string(), "-vf", "crop=640:352:0:64", "-threads", "2", "-map",
                                                  "0:v:0", "-c:v", "libx264", "-preset", "slow", "-crf", "23", "-pix_fmt",
                                                  "yuv420p", "-f", "h264"};
  const std::vector<std::string> audio_args = {"-map", "0:a:0", "-ac", "2", "-c:a", "libopus", "-b:a", "320k", "-compression_level", "10", "-f", "ogg"};
  ASSERT_EQ(args.size(), 2 + expected_head.size() + 1 + audio_args.size() + 1);
  EXPECT_EQ(args[0], "-progress");
  EXPECT_EQ(std::vector<std::string>(args.begin() + 2, args.begin() + 2 + static_cast<long>(expected_head.size())), expected_head);
  EXPECT_TRUE(args[26].starts_with("file:" + (out / ".Intro-Movie-final.h264.part-").string())) << args[26];
  EXPECT_EQ(std::vector<std::string>(args.begin() + 27, args.begin() + 39), audio_args);
  EXPECT_TRUE(args[39].starts_with("file:" + (out / ".Intro-Movie-final.opus.part-").string())) << args[39];

  // One rising fraction: the crop pass up to 0.05, the conversion above it, ending at 1.0.
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_EQ(std::count(progress.begin(), progress.end(), 1.0), 1);
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](double f) { return f > 0.05 && f < 1.0; }));
}

TEST(MovieConvert, MovieWithoutAudioTrackGetsNoAudio) {
  TempDir dir;
  Transcoder t;
  t.program = encoder_stub(dir, produce(3));
  auto report = t.transcode_streams_cancellable(write_movie(dir / "quiet.bik", false), dir / "out", nullptr);
  ASSERT_TRUE(report.ok()) << report.error().display();
  EXPECT_FALSE(report->audio.has_value());
  EXPECT_EQ(report->audio_bytes, 0u);
  EXPECT_EQ(names_in(dir / "out"), (std::set<std::string>{"quiet.h264", "quiet.crop"}));
  const auto args = lines_of(movie_test::read_text(dir / "args.log"));
  EXPECT_EQ(std::count(args.begin(), args.end(), "-map"), 1);
  EXPECT_EQ(std::count(args.begin(), args.end(), "-threads"), 0);

  // A track below 8000 Hz still gets its audio file; only the rate is unknown.
  auto low = t.transcode_streams_cancellable(write_movie(dir / "low.bik", true, 4000), dir / "out", nullptr);
  ASSERT_TRUE(low.ok()) << low.error().display();
  EXPECT_TRUE(low->audio.has_value());
  EXPECT_FALSE(low->summary.sample_rate.has_value());
  EXPECT_TRUE(fs::exists(dir / "out/low.opus"));
}

TEST(MovieConvert, FailedConversionLeavesTheEarlierOneIntact) {
  struct Case {
    const char* name;
    std::string behaviour;
    std::vector<std::string> lines;  // leading lines of the error; empty for a stop
  };
  const std::vector<Case> cases = {
      {"encoder fails", produce(2) + "echo broken >&2; exit 1\n", {"ffmpeg exited with status 1 producing the stream pair for "}},
      {"a frame dropped", produce(2),
       {"the produced H.264 stream does not agree with the container",
        "frames: container states 3 frames, the stream holds 2 access units", "produced OUT/x.h264"}},
      {"empty video", produce(0), {"ffmpeg produced an empty video file", "OUT/x.h264"}},
      {"not opus", produce(3, false), {"the produced Ogg stream has no OpusHead page", "produced OUT/x.opus"}},
      {"stopped", produce(3) + "exec sleep 30\n", {}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path out = dir / "out";
    fs::create_directories(out);
    movie_test::write_text(out / "x.h264", "old video");
    movie_test::write_text(out / "x.opus", "old audio");
    movie_test::write_text(out / "x.crop", "none");
    Transcoder t;
    t.program = encoder_stub(dir, c.behaviour);
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
      if (c.lines.empty()) {
        // Stop once the conversion run has started.
        for (int i = 0; i < 2000 && !fs::exists(dir / "args.log"); ++i) std::this_thread::sleep_for(10ms);
        stop = true;
      }
    });
    auto report = t.transcode_streams_cancellable(write_movie(dir / "x.bik", true), out, &stop);
    stopper.join();
    ASSERT_FALSE(report.ok()) << c.name;
    if (c.lines.empty()) {
      EXPECT_TRUE(rw_io::is_stopped(report.error())) << c.name;
    } else {
      const auto& lines = report.error().context();
      ASSERT_GE(lines.size(), c.lines.size()) << c.name;
      for (std::size_t i = 0; i < c.lines.size(); ++i) {
        std::string want = c.lines[i];
        if (want.starts_with("OUT/")) want = (out / want.substr(4)).string();
        if (want.starts_with("produced OUT/")) want = "produced " + (out / want.substr(13)).string();
        EXPECT_TRUE(lines[i].starts_with(want)) << c.name << ": " << lines[i];
      }
    }
    EXPECT_EQ(names_in(out), (std::set<std::string>{"x.h264", "x.opus", "x.crop"})) << c.name;
    EXPECT_EQ(movie_test::read_text(out / "x.h264"), "old video") << c.name;
    EXPECT_EQ(movie_test::read_text(out / "x.opus"), "old audio") << c.name;
  }
}

TEST(MovieConvert, RefusesToOverwriteItsInput) {
  TempDir dir;
  Transcoder t;
  t.program = encoder_stub(dir, produce(3));
  const fs::path input = write_movie(dir / "x.h264", true);
  for (const fs::path& out : {dir.path(), dir / ".", dir / "sub/.."}) {
    fs::create_directories(dir / "sub");
    auto report = t.transcode_streams_cancellable(input, out, nullptr);
    ASSERT_FALSE(report.ok()) << out;
    EXPECT_EQ(report.error().kind(), ErrorKind::Schema);
    EXPECT_EQ(report.error().context(), std::vector<std::string>{"an output path is the input path; refusing to overwrite the source"});
  }
  EXPECT_FALSE(fs::exists(dir / "args.log"));
  EXPECT_EQ(rw_io::read_file(input).value(), movie_test::make_bik([] {
              BikSpec s;
              s.tracks = {{{0, 22050, 0}}};
              return s;
            }()));
}

TEST(MovieConvert, EarlyFailures) {
  TempDir dir;
  Transcoder t;
  t.program = encoder_stub(dir, produce(3));
  std::atomic<bool> stop{true};
  auto stopped = t.transcode_streams_cancellable(dir / "missing.bik", dir / "out", &stop);
  ASSERT_FALSE(stopped.ok());
  EXPECT_TRUE(rw_io::is_stopped(stopped.error()));

  auto unreadable = t.transcode_streams_cancellable(dir / "missing.bik", dir / "out", nullptr);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error().kind(), ErrorKind::Io);
  EXPECT_EQ(unreadable.error().context()[0], "read the Bink file " + (dir / "missing.bik").string());

  movie_test::write_text(dir / "bad.bik", "BIKh");
  auto bad = t.transcode_streams_cancellable(dir / "bad.bik", dir / "out", nullptr);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().context()[0], "file is 4 bytes, shorter than the Bink 1 header (0x2C)");
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(MovieConvert, OutputStems) {
  struct Case {
    const char* input;
    const char* stem;  // empty: no usable stem
  };
  for (const Case& c : {Case{"/m/Intro Movie.final.bik", "Intro-Movie-final"}, Case{"a_b-C9.bik", "a_b-C9"},
                        Case{".hidden", "-hidden"}, Case{"caf\xc3\xa9.bik", "caf-"}, Case{"noext", "noext"},
                        Case{"/m/", ""}, Case{"", ""}, Case{"bad\xff.bik", ""}}) {
    auto stem = rw_io::output_stem(c.input);
    if (*c.stem == '\0') {
      ASSERT_FALSE(stem.ok()) << c.input;
      EXPECT_EQ(stem.error().kind(), ErrorKind::Schema);
      EXPECT_EQ(stem.error().context(),
                (std::vector<std::string>{std::string(c.input) + " has no usable file stem for an output name", "name the input file"}));
    } else {
      EXPECT_EQ(stem.value(), c.stem) << c.input;
    }
  }
}

TEST(MovieConvert, ProducedSize) {
  TempDir dir;
  movie_test::write_text(dir / "v.h264", "abc");
  EXPECT_EQ(rw_io::produced_size(dir / "v.h264", "video").value(), 3u);
  auto missing = rw_io::produced_size(dir / "none", "audio");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().context()[0], "ffmpeg reported success but the audio " + (dir / "none").string() + " cannot be read");
  auto folder = rw_io::produced_size(dir.path(), "video");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().context(), std::vector<std::string>{"the produced video " + dir.path().string() + " is not a file"});
}

// The real encoder accepts the argument lists: a padded test pattern with a
// mono tone gives the letterbox crop, and the stream pair passes the checks
// (the audio goes out as two channels at the fixed bit rate).
TEST(MovieConvert, RealEncoderCropAndStreamPair) {
  RW_REQUIRE_FFMPEG();
  TempDir dir;
  RW_FFMPEG_OR_SKIP("ffv1", {"-f", "lavfi", "-i", "testsrc2=size=640x352:rate=10:duration=1", "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=1:sample_rate=48000", "-ac", "1", "-vf", "pad=640:480:0:64:black", "-c:v",
                             "ffv1", "-c:a", "pcm_s16le", "-shortest", (dir / "in put.nut").string()});
  auto t = Transcoder::locate();
  ASSERT_TRUE(t.ok()) << t.error().display();
  t->limit_threads = true;
  auto crop = t->detect_crop(dir / "in put.nut", 640, 480, nullptr, {});
  ASSERT_TRUE(crop.ok()) << crop.error().display();
  EXPECT_EQ(*crop, (Crop{0, 64, 640, 352}));

  auto encoder = rw_io::detect_h264_encoder(t->program);
  if (!encoder.ok()) GTEST_SKIP() << encoder.error().display();
  const rw_io::StreamOutputs outputs{dir / "v.h264", dir / "a.opus"};
  auto run = t->run_streams(dir / "in put.nut", outputs, *encoder, crop.value(), nullptr, {});
  ASSERT_TRUE(run.ok()) << run.error().display();
  EXPECT_EQ(rw_io::h264::count_access_units(rw_io::read_file(outputs.video).value()).value(), 10u);
  EXPECT_TRUE(rw_io::check_ogg_opus_head(*outputs.audio).ok());
}
