// The game log's cost on everything the game prints: 64 MiB of 200-byte lines
// handed to the log in 8 KiB chunks, against write(2) of the same chunks to a
// plain file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "spine/gamelog.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTotal = 64u << 20;
constexpr std::size_t kChunk = 8192;

// 64 MiB of lines of 199 printable bytes and a line feed, none of them a
// word that forces the log to disk.
const std::string& output() {
  static const std::string text = [] {
    std::string s;
    s.reserve(kTotal);
    for (std::size_t line = 0; s.size() < kTotal; ++line) {
      std::string l = "runewarden: tick " + std::to_string(line) + " figures moved, nothing to report ";
      while (l.size() < 199) l += static_cast<char>('a' + (l.size() + line) % 26);
      s += l.substr(0, 199);
      s += '\n';
    }
    s.resize(kTotal);
    return s;
  }();
  return text;
}

// A temporary folder for the written files, removed when the program ends.
class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (fs::temp_directory_path() / "emberlane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

fs::path bench_dir() {
  static const BenchDir dir;
  return dir.path();
}

void BM_GameLogWriteBytes(benchmark::State& state) {
  const std::string& text = output();
  const fs::path folder = bench_dir() / "log";
  if (!emberlane::gamelog::open_log(emberlane::gamelog::LogMode::in(folder), {})) {
    state.SkipWithError("no log");
    return;
  }
  const fs::path path = *emberlane::gamelog::log_path();
  for (auto _ : state) {
    for (std::size_t at = 0; at < text.size(); at += kChunk)
      emberlane::gamelog::write_bytes(std::string_view(text).substr(at, kChunk));
    state.PauseTiming();
    (void)::truncate(path.c_str(), 0);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_PlainWrite(benchmark::State& state) {
  const std::string& text = output();
  const fs::path path = bench_dir() / "plain.txt";
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  for (auto _ : state) {
    for (std::size_t at = 0; at < text.size(); at += kChunk) {
      const std::size_t n = std::min(kChunk, text.size() - at);
      if (::write(fd, text.data() + at, n) != static_cast<ssize_t>(n)) state.SkipWithError("write failed");
    }
    state.PauseTiming();
    (void)::ftruncate(fd, 0);
    state.ResumeTiming();
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(8)->Repetitions(3);
BENCHMARK(BM_GameLogWriteBytes)->Unit(benchmark::kMillisecond)->Iterations(8)->Repetitions(3);

}  // namespace
