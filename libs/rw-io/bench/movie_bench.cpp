// Movie stream speeds on streams the external encoder makes at start-up:
// - access-unit splitting of a 200 MB 1080p H.264 stream (a real encoder
//   stream repeated), beside a bare memchr scan of the same bytes;
// - AV1 decoding of a 1080p stream through the driver (plane copies and
//   hashing included), beside the encoder tool decoding the same stream with
//   the same library to a null output, with its default threads and with one.
// The benchmarks are skipped when ffmpeg is not on PATH.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rw/io/file.hpp"
#include "rw/io/movie/av1.hpp"
#include "rw/io/movie/h264.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSplitBytes = 200'000'000;
constexpr int kAv1EncodedFrames = 30;
constexpr int kAv1Copies = 6;  // the stream is the encoded one repeated, to outweigh the tool's start-up
constexpr int kAv1Frames = kAv1EncodedFrames * kAv1Copies;

bool spawn_and_wait(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return status == 0;
}

// A folder for the generated streams, removed when the program ends.
const fs::path& work_dir() {
  static const fs::path dir = [] {
    std::string name = (fs::temp_directory_path() / "rw-movie-bench-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(work_dir(), ec);
    });
    return fs::path(name);
  }();
  return dir;
}

bool ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
  return spawn_and_wait(std::move(args));
}

const std::vector<std::uint8_t>& h264_stream() {
  static const std::vector<std::uint8_t> stream = [] {
    const fs::path path = work_dir() / "src.h264";
    std::vector<std::uint8_t> out;
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-frames:v", "60", "-c:v", "libx264", "-preset",
                 "ultrafast", "-qp", "0", "-f", "h264", path.string()}))
      return out;
    const auto one = rw_io::read_file(path).value();
    while (out.size() < kSplitBytes) out.insert(out.end(), one.begin(), one.end());
    return out;
  }();
  return stream;
}

const fs::path& av1_path() {
  static const fs::path path = [] {
    const fs::path one = work_dir() / "one.obu", p = work_dir() / "src.obu";
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-frames:v", std::to_string(kAv1EncodedFrames), "-c:v",
                 "libsvtav1", "-preset", "12", "-f", "obu", one.string()}))
      return fs::path();
    const auto bytes = rw_io::read_file(one).value();
    std::vector<std::uint8_t> repeated;
    for (int i = 0; i < kAv1Copies; ++i) repeated.insert(repeated.end(), bytes.begin(), bytes.end());
    if (!rw_io::write_file_atomic(p, repeated).ok()) return fs::path();
    return p;
  }();
  return path;
}

void BM_SplitAccessUnits(benchmark::State& state) {
  const auto& bytes = h264_stream();
  if (bytes.empty()) return state.SkipWithError("ffmpeg could not make the H.264 stream");
  std::size_t units = 0;
  for (auto _ : state) {
    auto split = rw_io::h264::split_access_units(bytes);
    if (!split.ok()) return state.SkipWithError("split failed");
    units = split->size();
    benchmark::DoNotOptimize(split);
  }
  state.counters["access_units"] = static_cast<double>(units);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SplitAccessUnits)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: counting the 01 bytes with memchr, the scan the splitter builds on.
void BM_SplitReferenceMemchr(benchmark::State& state) {
  const auto& bytes = h264_stream();
  if (bytes.empty()) return state.SkipWithError("ffmpeg could not make the H.264 stream");
  for (auto _ : state) {
    std::size_t ones = 0;
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* end = p + bytes.size();
    while (const void* hit = std::memchr(p, 1, static_cast<std::size_t>(end - p))) {
      ++ones;
      p = static_cast<const std::uint8_t*>(hit) + 1;
    }
    benchmark::DoNotOptimize(ones);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SplitReferenceMemchr)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Av1DecodeDriver(benchmark::State& state) {
  if (av1_path().empty()) return state.SkipWithError("ffmpeg could not make the AV1 stream");
  const auto bytes = rw_io::read_file(av1_path()).value();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    auto summary = rw_io::av1::decode_pictures(bytes, [](std::uint64_t, rw_io::av1::Planes&& p) {
      benchmark::DoNotOptimize(p.y.data());
      return rw_core::Status{};
    });
    if (!summary.ok()) return state.SkipWithError("decode failed");
    frames += summary->frames;
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Av1DecodeDriver)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the encoder tool decoding the same stream with the same library;
// argument 0 keeps its default thread count, 1 asks for one thread.
void BM_Av1DecodeReferenceTool(benchmark::State& state) {
  if (av1_path().empty()) return state.SkipWithError("ffmpeg could not make the AV1 stream");
  std::vector<std::string> args = {"-c:v", "libdav1d"};
  if (state.range(0) == 1) args.insert(args.end(), {"-threads", "1"});
  args.insert(args.end(), {"-i", av1_path().string(), "-f", "null", "-"});
  std::uint64_t frames = 0;
  for (auto _ : state) {
    if (!ffmpeg(args)) return state.SkipWithError("ffmpeg could not decode the stream");
    frames += kAv1Frames;
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Av1DecodeReferenceTool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
