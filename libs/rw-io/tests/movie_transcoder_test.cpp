#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "movie_fixture.hpp"
#include "rw/io/movie/transcoder.hpp"

using movie_test::TempDir;
using movie_test::write_script;
using rw_core::ErrorKind;
using rw_io::RunProgress;
using rw_io::Transcoder;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }
  void set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

Transcoder stub(const fs::path& program) {
  Transcoder t;
  t.program = program;
  t.timeout = 60s;
  t.stall_limit = 60s;
  return t;
}

std::vector<std::string> scratch_folders(const fs::path& temp) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(temp))
    if (e.path().filename().string().rfind("emberlane-ffmpeg-", 0) == 0) out.push_back(e.path().string());
  return out;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

TEST(MovieTranscoder, LocateFindsTheEncoder) {
  TempDir dir;
  fs::create_directories(dir / "a"), fs::create_directories(dir / "b"), fs::create_directories(dir / "c");
  write_script(dir / "a/ffmpeg", "exit 0\n");
  write_script(dir / "b/ffmpeg", "exit 0\n");
  movie_test::write_text(dir / "c/ffmpeg", "not executable");
  EnvGuard env;

  env.set("RUNEWARDEN_FFMPEG", "");
  env.set("PATH", (dir / "c").string() + ":" + (dir / "b").string() + ":" + (dir / "a").string());
  auto found = Transcoder::locate();
  ASSERT_TRUE(found.ok()) << found.error().display();
  EXPECT_EQ(found->program, dir / "b/ffmpeg");
  EXPECT_EQ(found->timeout, 3600s);
  EXPECT_EQ(found->stall_limit, 300s);
  EXPECT_FALSE(found->limit_threads);

  env.set("RUNEWARDEN_FFMPEG", (dir / "a/ffmpeg").string());
  EXPECT_EQ(Transcoder::locate().value().program, dir / "a/ffmpeg");

  env.set("RUNEWARDEN_FFMPEG", (dir / "a").string());
  auto folder = Transcoder::locate();
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().kind(), ErrorKind::Unsupported);
  EXPECT_EQ(folder.error().context(),
            (std::vector<std::string>{"RUNEWARDEN_FFMPEG names " + (dir / "a").string() + ", which is not a file",
                                      "unset it to search PATH, or point it at an ffmpeg executable"}));
}

TEST(MovieTranscoder, LocateNeverRunsAnEncoderFromTheCurrentFolder) {
  TempDir dir;
  write_script(dir / "ffmpeg", "exit 0\n");
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  EnvGuard env;
  env.set("RUNEWARDEN_FFMPEG", std::nullopt);
  const std::vector<std::string> not_found = {"ffmpeg was not found: it is not on PATH and RUNEWARDEN_FFMPEG is unset",
                                              "video.transcode shells out to ffmpeg; it is not a build or run dependency",
                                              "install ffmpeg, or set RUNEWARDEN_FFMPEG to its executable"};
  for (const std::optional<std::string>& path : {std::optional<std::string>(":."), std::optional<std::string>(""),
                                                 std::optional<std::string>("./:sub:/nonexistent"), std::optional<std::string>()}) {
    env.set("PATH", path);
    auto r = Transcoder::locate();
    ASSERT_FALSE(r.ok()) << path.value_or("(unset)");
    EXPECT_EQ(r.error().kind(), ErrorKind::Unsupported);
    EXPECT_EQ(r.error().context(), not_found);
  }
  fs::current_path(before);
}

TEST(MovieTranscoder, RunReportsExitCodesAndSignals) {
  TempDir dir;
  const Transcoder exits = stub(write_script(dir / "exits", "echo '  oops  ' >&2\nexit 1\n"));
  auto out = exits.run_args({"-a", "b"}, "in.bik", "testing", nullptr, {});
  ASSERT_TRUE(out.ok()) << out.error().display();
  EXPECT_EQ(out->status, 256);
  EXPECT_EQ(out->stderr_tail, "  oops  \n");
  auto failed = exits.run({"-a", "b"}, "in.bik", "video", nullptr, {});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
  EXPECT_EQ(failed.error().context(),
            (std::vector<std::string>{"ffmpeg exited with status 1 producing the video for in.bik", "stderr tail: oops", "args: -a b"}));

  const Transcoder killed = stub(write_script(dir / "killed", "kill -9 $$\n"));
  out = killed.run_args({}, "in.bik", "testing", nullptr, {});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->status & 0x7F, 9);
  failed = killed.run({}, "in.bik", "video", nullptr, {});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().context()[0], "ffmpeg exited with status a signal producing the video for in.bik");
  EXPECT_EQ(failed.error().context()[1], "stderr tail: ");

  EXPECT_TRUE(stub(write_script(dir / "fine", "exit 0\n")).run({}, "in.bik", "video", nullptr, {}).ok());
}

TEST(MovieTranscoder, RunRefusesAMissingOrUnstartableProgram) {
  TempDir dir;
  auto missing = stub(dir / "none").run({}, "in.bik", "video", nullptr, {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Unsupported);
  EXPECT_EQ(missing.error().context(), (std::vector<std::string>{"ffmpeg was not found at " + (dir / "none").string(),
                                                                 "set RUNEWARDEN_FFMPEG to an existing ffmpeg, or put one on PATH"}));
  movie_test::write_text(dir / "plain", "#!/bin/sh\n");
  auto unstartable = stub(dir / "plain").run({}, "in.bik", "video", nullptr, {});
  ASSERT_FALSE(unstartable.ok());
  EXPECT_EQ(unstartable.error().kind(), ErrorKind::Io);
  EXPECT_EQ(unstartable.error().context()[0], "start " + (dir / "plain").string() + " to run video");
}

TEST(MovieTranscoder, ChildGetsProgressPrefixAndAPrivateScratchFolder) {
  TempDir dir;
  fs::create_directories(dir / "tmp");
  EnvGuard env;
  env.set("TMPDIR", (dir / "tmp").string());
  const fs::path log = dir / "args.log";
  // A descriptor this process leaves open to children of its own.
  const int inheritable = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inheritable, 3);
  const Transcoder t = stub(write_script(dir / "enc",
                                         "printf '%s\\n' \"$@\" > '" + log.string() + "'\n"
                                         "[ -e /proc/$$/fd/" + std::to_string(inheritable) + " ] && echo 'descriptor leaked' >&2\n"
                                         "p=${2#file:}\n"
                                         "stat -c %a \"${p%/*}\" >&2\n"
                                         "read line || echo 'stdin is empty' >&2\n"
                                         "echo out\n"));
  auto out = t.run_args({"-i", "a b", "-map"}, "in.bik", "testing", nullptr, {});
  ASSERT_TRUE(out.ok()) << out.error().display();
  EXPECT_EQ(out->stderr_tail, "700\nstdin is empty\n");
  const auto args = movie_test::read_text(log);
  const std::string prefix = "-progress\nfile:" + (dir / "tmp").string() + "/emberlane-ffmpeg-";
  EXPECT_EQ(args.rfind(prefix, 0), 0u) << args;
  EXPECT_TRUE(args.ends_with("/progress.log\n-nostats\n-i\na b\n-map\n")) << args;
  EXPECT_TRUE(scratch_folders(dir / "tmp").empty());
  ::close(inheritable);
}

TEST(MovieTranscoder, StalledRunIsKilled) {
  TempDir dir;
  fs::create_directories(dir / "tmp");
  EnvGuard env;
  env.set("TMPDIR", (dir / "tmp").string());
  Transcoder t = stub(write_script(dir / "enc",
                                   "printf 'out_time_us=12500000\\nprogress=continue\\n' > \"${2#file:}\"\n"
                                   "echo 'warming up' >&2\n"
                                   "exec sleep 30\n"));
  t.stall_limit = 1s;
  const auto started = std::chrono::steady_clock::now();
  auto out = t.run_args({}, "in.bik", "testing", nullptr, {});
  EXPECT_LT(seconds_since(started), 15.0);
  ASSERT_FALSE(out.ok());
  const auto& lines = out.error().context();
  ASSERT_EQ(lines.size(), 4u) << out.error().display();
  EXPECT_EQ(lines[0], "emberlane:no-progress");
  EXPECT_TRUE(lines[1].starts_with("ffmpeg showed no progress for 1 s while testing for in.bik: killed it (pid ")) << lines[1];
  EXPECT_EQ(lines[2], "the last movie time it reported was 12.5 s; the stage failed instead of waiting out the 60 s bound");
  EXPECT_EQ(lines[3], "stderr tail: warming up");
  EXPECT_TRUE(rw_io::is_stalled(out.error()));
  EXPECT_FALSE(rw_io::is_stopped(out.error()));
  EXPECT_TRUE(scratch_folders(dir / "tmp").empty());
}

TEST(MovieTranscoder, BusyRunMeetsTheDeadlineNotTheStallLimit) {
  TempDir dir;
  Transcoder t = stub(write_script(dir / "enc", "while :; do echo busy >&2; sleep 0.1; done\n"));
  t.stall_limit = 1s;
  t.timeout = 2s;
  auto out = t.run_args({}, "in.bik", "testing", nullptr, {});
  ASSERT_FALSE(out.ok());
  const auto& lines = out.error().context();
  ASSERT_EQ(lines.size(), 2u) << out.error().display();
  EXPECT_TRUE(lines[0].starts_with("ffmpeg exceeded the 2 s bound and was killed (pid ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(") while testing for in.bik")) << lines[0];
  EXPECT_EQ(lines[1], "raise timeout_seconds only if the machine is this slow");
  EXPECT_FALSE(rw_io::is_stalled(out.error()));
}

TEST(MovieTranscoder, StopFlagEndsTheRunWithinAboutOnePoll) {
  TempDir dir;
  fs::create_directories(dir / "tmp");
  EnvGuard env;
  env.set("TMPDIR", (dir / "tmp").string());
  const Transcoder t = stub(write_script(dir / "enc", "exec sleep 30\n"));
  std::atomic<bool> stop{false};
  std::chrono::steady_clock::time_point stop_at;
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stop_at = std::chrono::steady_clock::now();
    stop = true;
  });
  auto out = t.run({}, "in.bik", "video", &stop, {});
  const double after_stop = seconds_since(stop_at);
  stopper.join();
  ASSERT_FALSE(out.ok());
  EXPECT_TRUE(rw_io::is_stopped(out.error()));
  EXPECT_EQ(out.error().context(), (std::vector<std::string>{"the conversion was stopped on request", "emberlane:stopped"}));
  EXPECT_LT(after_stop, 5.0);
  EXPECT_TRUE(scratch_folders(dir / "tmp").empty());
}

TEST(MovieTranscoder, ProgressRisesToOne) {
  TempDir dir;
  const Transcoder t = stub(write_script(dir / "enc",
                                         "p=${2#file:}\n"
                                         "for us in 100000 300000 N/A 600000 -5 900000 1200000; do\n"
                                         "  printf 'frame=1\\nout_time_us=%s\\nprogress=continue\\n' $us >> \"$p\"\n"
                                         "  sleep 0.06\n"
                                         "done\n"));
  std::vector<double> seen;
  RunProgress progress{std::make_shared<const rw_io::ProgressFn>([&](double f) { seen.push_back(f); }), 1.0};
  ASSERT_TRUE(t.run({}, "in.bik", "video", nullptr, progress).ok());
  ASSERT_FALSE(seen.empty());
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1] + 0.005);
  EXPECT_EQ(seen.back(), 1.0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1.0), 1);

  // Without a total there are no reports.
  seen.clear();
  progress.total_seconds = 0.0;
  ASSERT_TRUE(t.run({}, "in.bik", "video", nullptr, progress).ok());
  EXPECT_TRUE(seen.empty());
}

TEST(MovieTranscoder, ProgressReports) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<double> seconds;
  };
  const std::vector<Case> cases = {
      {"newest value not a number", "out_time_us=5000000\nprogress=continue\nout_time_us=N/A\nprogress=continue\n", 5.0},
      {"newest value negative", "out_time_us=5000000\nout_time_us=-3\n", 5.0},
      {"milliseconds key is microseconds", "out_time_ms=2500000\n", 2.5},
      {"spaces and a plus sign", "out_time_us= +7000000 \r\n", 7.0},
      {"newest valid line wins", "out_time_us=9000000\nout_time_ms=1000000\nspeed=1x\n", 1.0},
      {"short lines skipped", "out_time_us=4000000\nout_time_us\n", 4.0},
      {"too large for 64 bits", "out_time_us=9223372036854775808\n", std::nullopt},
      {"nothing usable", "frame=3\nout_time=00:00:01.0\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rw_io::last_progress_seconds(c.text), c.seconds) << c.name;

  rw_io::ProgressThrottle throttle;
  std::vector<double> passed;
  for (double f : {0.002, 0.004, 0.006, 0.011, 0.0111, 0.5, 1.0, 1.0})
    if (auto p = throttle.step(f)) passed.push_back(*p);
  EXPECT_EQ(passed, (std::vector<double>{0.006, 0.0111, 0.5, 1.0}));
  rw_io::ProgressThrottle near_end;
  EXPECT_TRUE(near_end.step(0.998).has_value());
  EXPECT_EQ(near_end.step(1.0), 1.0);
}

TEST(MovieTranscoder, CapThreads) {
  std::vector<std::string> args = {"-i", "x", "-map", "0:v", "-map", "0:a"};
  rw_io::cap_threads(args);
  EXPECT_EQ(args, (std::vector<std::string>{"-i", "x", "-threads", "2", "-map", "0:v", "-map", "0:a"}));
  std::vector<std::string> none = {"-i", "x"};
  rw_io::cap_threads(none);
  EXPECT_EQ(none, (std::vector<std::string>{"-i", "x", "-threads", "2"}));
}

TEST(MovieTranscoder, ReadTail) {
  TempDir dir;
  std::string text(10000, 'a');
  text.replace(10000 - 8192, 3, "xyz");
  movie_test::write_text(dir / "log", text);
  const std::string tail = rw_io::read_tail(dir / "log");
  EXPECT_EQ(tail.size(), 8192u);
  EXPECT_EQ(tail.substr(0, 4), "xyza");
  movie_test::write_text(dir / "bad", "ok\xff");
  EXPECT_EQ(rw_io::read_tail(dir / "bad"), "ok\xEF\xBF\xBD");
  EXPECT_EQ(rw_io::read_tail(dir / "none"), "");
}

TEST(MovieTranscoder, DetectH264Encoder) {
  TempDir dir;
  EXPECT_EQ(rw_io::detect_h264_encoder(write_script(dir / "a", "echo ' V....D fooLIBX264libx264bar'\n")).value(), "libx264");

  auto none = rw_io::detect_h264_encoder(write_script(dir / "b", "echo ' V..... mpeg4'\necho libx264 >&2\n"));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().kind(), ErrorKind::Unsupported);
  EXPECT_EQ(none.error().context(), (std::vector<std::string>{"ffmpeg offers no H.264 encoder", "needed one of: libx264",
                                                              "use an ffmpeg built with x264 (a GPL build; every desktop build has it)"}));

  auto failed = rw_io::detect_h264_encoder(write_script(dir / "c", "echo libx264\nexit 3\n"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().context(), std::vector<std::string>{(dir / "c").string() + " could not list its encoders (status 3)"});

  auto missing = rw_io::detect_h264_encoder(dir / "none");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().context()[0], "ffmpeg was not found at " + (dir / "none").string());

  // The listing runs supervised: a stop request ends a hung encoder.
  std::atomic<bool> stop{true};
  auto stopped = rw_io::detect_h264_encoder(write_script(dir / "d", "exec sleep 30\n"), &stop);
  ASSERT_FALSE(stopped.ok());
  EXPECT_TRUE(rw_io::is_stopped(stopped.error()));

  if (movie_test::have_ffmpeg()) {
    auto real = Transcoder::locate();
    ASSERT_TRUE(real.ok()) << real.error().display();
    auto encoder = rw_io::detect_h264_encoder(real->program);
    if (encoder.ok()) EXPECT_EQ(*encoder, "libx264");
  }
}
