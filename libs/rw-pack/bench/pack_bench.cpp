// Package throughput on a synthetic mixed corpus (compressible text,
// incompressible bytes, many small files), each figure beside libzstd itself
// doing the same work in this process in the same run: level 3 over the same
// files for packing, and ZSTD_decompress over the package's own frames for
// reading and verifying. Throughputs are per CPU second.
//
//   RW_PACK_BENCH_MB   corpus size in MiB (default 1024)
//   RW_PACK_BENCH_DIR  scratch folder (default the temporary directory)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rw/pack/archive.hpp"
#include "rw/pack/format.hpp"
#include "rw/pack/stream.hpp"
#include "rw/pack/writer.hpp"

namespace fs = std::filesystem;

namespace {

std::uint64_t env_u64(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

fs::path scratch;  // removed at exit once made

struct Corpus {
  fs::path root;
  fs::path files;
  std::vector<rw_pack::stream::StreamInput> inputs;
  std::uint64_t bytes = 0;
};

void write(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A third text, a third random bytes, the rest small files.
const Corpus& corpus() {
  static Corpus made = [] {
    Corpus c;
    const char* dir = std::getenv("RW_PACK_BENCH_DIR");
    c.root = fs::path(dir ? dir : fs::temp_directory_path().string()) / ("rw-pack-bench-" + std::to_string(getpid()));
    c.files = c.root / "files";
    fs::create_directories(c.files);
    scratch = c.root;
    const std::uint64_t total = env_u64("RW_PACK_BENCH_MB", 1024) << 20;
    std::mt19937_64 rng(42);
    const char* words[] = {"stone", "river", "tower", "ember", "shield", "orc", "mana", "gate", "north", "keep"};
    auto add = [&](const std::string& name, const std::vector<std::uint8_t>& b) {
      write(c.files / name, b);
      c.inputs.push_back({name, c.files / name, std::nullopt, std::nullopt});
      c.bytes += b.size();
    };
    int n = 0;
    while (c.bytes < total / 3) {
      std::vector<std::uint8_t> b;
      while (b.size() < (8u << 20)) {
        std::string line = std::string(words[rng() % 10]) + " " + std::to_string(rng() % 10000) + " " + words[rng() % 10] + "\n";
        b.insert(b.end(), line.begin(), line.end());
      }
      add("text" + std::to_string(n++) + ".txt", b);
    }
    while (c.bytes < 2 * total / 3) {
      std::vector<std::uint8_t> b(8u << 20);
      for (std::size_t i = 0; i + 8 <= b.size(); i += 8) {
        std::uint64_t v = rng();
        std::memcpy(&b[i], &v, 8);
      }
      add("noise" + std::to_string(n++) + ".bin", b);
    }
    while (c.bytes < total) {
      std::vector<std::uint8_t> b(16 + rng() % 4000);
      for (auto& x : b) x = static_cast<std::uint8_t>('a' + rng() % 8);
      add("small" + std::to_string(n++) + ".dat", b);
    }
    return c;
  }();
  return made;
}

// CPU seconds (user and system) spent by this process, on all its threads,
// while `f` ran. CPU time keeps the ratios meaningful on a busy machine, where
// wall time mostly measures the wait for a core.
double seconds_of(const std::function<void()>& f) {
  auto cpu = [] {
    timespec self{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &self);
    return static_cast<double>(self.tv_sec) + static_cast<double>(self.tv_nsec) * 1e-9;
  };
  const double t0 = cpu();
  f();
  return cpu() - t0;
}

// Runs `f` in a child process; how far its resident memory peaked above where
// it stood when `f` began (pages shared with the parent count there too), in MiB.
double child_peak_mib(const std::function<void()>& f) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    auto status_kib = [](const char* key) {
      std::ifstream status("/proc/self/status");
      std::string line;
      long v = -1;
      while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) v = std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
      return v;
    };
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long base = status_kib("VmRSS:");
    f();
    long kib = status_kib("VmHWM:") - base;
    if (::write(fds[1], &kib, sizeof kib) != sizeof kib) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  long kib = -1;
  if (::read(fds[0], &kib, sizeof kib) != sizeof kib) kib = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return static_cast<double>(kib) / 1024.0;
}

// libzstd at the packer's level over every input file, each read whole;
// CPU seconds. Writes nothing.
double libzstd_pack_seconds(const Corpus& c) {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> ctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
  return seconds_of([&] {
    for (const auto& in : c.inputs) {
      std::ifstream file(in.path, std::ios::binary);
      std::vector<char> data(static_cast<std::size_t>(fs::file_size(in.path)));
      file.read(data.data(), static_cast<std::streamsize>(data.size()));
      std::vector<std::uint8_t> out(ZSTD_compressBound(data.size()));
      const std::size_t n =
          ZSTD_compressCCtx(ctx.get(), out.data(), out.size(), data.data(), data.size(), rw_pack::kZstdLevel);
      if (ZSTD_isError(n)) std::abort();
      benchmark::DoNotOptimize(out.data());
    }
  });
}

// libzstd's ZSTD_decompress over the package's own frames: each member's
// stored bytes read from the package into a fresh buffer (from the page
// cache, as the reader does), a compressed one decoded into another; CPU
// seconds. What the reader adds on top is the index lookup and the CRC-32.
double libzstd_read_seconds(const fs::path& package) {
  const auto archive = rw_pack::Archive::open(package).value();
  const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  const double s = seconds_of([&] {
    for (const auto& e : archive.entries()) {
      std::vector<std::uint8_t> stored(e.stored_size);
      if (::pread(fd, stored.data(), stored.size(), static_cast<off_t>(e.payload_offset)) !=
          static_cast<ssize_t>(stored.size()))
        std::abort();
      if (e.compression == rw_pack::Compression::Zstd) {
        std::vector<std::uint8_t> out(e.original_size);
        const std::size_t n = ZSTD_decompress(out.data(), out.size(), stored.data(), stored.size());
        if (ZSTD_isError(n) || n != out.size()) std::abort();
        benchmark::DoNotOptimize(out.data());
      } else {
        benchmark::DoNotOptimize(stored.data());
      }
    }
  });
  ::close(fd);
  return s;
}

void BM_PackAndVerify(benchmark::State& state) {
  const Corpus& c = corpus();
  const fs::path out = c.root / "corpus.elpak";
  const double mib = static_cast<double>(c.bytes) / (1 << 20);
  for (auto _ : state) {
    rw_pack::Progress go = [](std::uint64_t) { return true; };
    const double pack_s = seconds_of([&] { rw_pack::stream::pack_files(out, c.inputs, go).value(); });
    const double verify_s = seconds_of([&] { rw_pack::stream::verify_files(out, c.inputs, go).value(); });
    const double zstd_s = libzstd_pack_seconds(c);
    const double unzstd_s = libzstd_read_seconds(out);
    const double peak = child_peak_mib([&] { (void)rw_pack::stream::pack_files(out, c.inputs, go); });
    state.SetIterationTime(pack_s + verify_s);
    state.counters["corpus_MiB"] = mib;
    state.counters["pack_MiB/s"] = mib / pack_s;
    state.counters["verify_MiB/s"] = mib / verify_s;
    state.counters["libzstd3_MiB/s"] = mib / zstd_s;
    state.counters["libzstd_d_MiB/s"] = mib / unzstd_s;
    // Our speed as a share of libzstd's on the same work.
    state.counters["pack_vs_libzstd3"] = zstd_s / pack_s;
    state.counters["verify_vs_libzstd_d"] = unzstd_s / verify_s;
    state.counters["pack_peak_MiB"] = peak;
    state.counters["package_MiB"] = static_cast<double>(fs::file_size(out)) / (1 << 20);
  }
}
BENCHMARK(BM_PackAndVerify)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ReadAllMembers(benchmark::State& state) {
  const Corpus& c = corpus();
  const fs::path out = c.root / "corpus.elpak";
  if (!fs::exists(out)) rw_pack::stream::pack_files(out, c.inputs, [](std::uint64_t) { return true; }).value();
  const double mib = static_cast<double>(c.bytes) / (1 << 20);
  for (auto _ : state) {
    auto archive = rw_pack::Archive::open(out).value();
    auto reader = archive.open_reader().value();
    const double read_s = seconds_of([&] {
      for (const auto& e : archive.entries()) benchmark::DoNotOptimize(reader.read(e.name).value().size());
    });
    const double unzstd_s = libzstd_read_seconds(out);
    state.SetIterationTime(read_s);
    state.counters["read_MiB/s"] = mib / read_s;
    state.counters["libzstd_d_MiB/s"] = mib / unzstd_s;
    state.counters["read_vs_libzstd_d"] = unzstd_s / read_s;
  }
}
BENCHMARK(BM_ReadAllMembers)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_OpenMillionMembers(benchmark::State& state) {
  static const fs::path path = [] {
    rw_pack::PackWriter w;
    for (int i = 0; i < 1'000'000; ++i) w.add({"dir" + std::to_string(i % 1000) + "/member" + std::to_string(i), {}, {}});
    auto bytes = std::move(w).finish().value();
    fs::path p = corpus().root / "million.elpak";
    write(p, bytes);
    return p;
  }();
  for (auto _ : state) {
    auto a = rw_pack::Archive::open(path).value();
    benchmark::DoNotOptimize(a.entries().size());
  }
  state.counters["members"] = 1'000'000;
}
BENCHMARK(BM_OpenMillionMembers)->Unit(benchmark::kMillisecond);

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    if (!scratch.empty()) fs::remove_all(scratch, ec);
  }
} cleanup;

}  // namespace
