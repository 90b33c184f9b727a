// Mounting a base tree plus 50 mods, and hashing a large mod folder cold
// and through the content-hash cache. Each has a reference in the same
// process: the bare mounts without the report, and a plain FNV-1a loop over
// the same files' bytes (the hash is fixed, so its cost is the floor);
// "vs_fnv_loop" is the cold hash's processor time over the loop's, measured
// in the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rw/core/testkit/timing.hpp"
#include "rw/mod/discover.hpp"
#include "rw/mod/runtime.hpp"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A base tree of 50,000 keys and 50 mods of 1,000 keys each, half of which
// replace base keys: 100,000 keys mounted in all.
struct MountFixture {
  fs::path root = fs::temp_directory_path() / ("rw-mod-bench-mount-" + std::to_string(::getpid()));
  rw_mod::discover::MountPlan plan;
  MountFixture() {
    for (int i = 0; i < 50'000; ++i) write(root / "base" / ("d" + std::to_string(i % 100)) / ("f" + std::to_string(i)), "b");
    plan.add(root / "base", "base tree", rw_mod::discover::MountKind::BaseTree);
    for (int m = 0; m < 50; ++m) {
      const fs::path dir = root / ("mod" + std::to_string(m));
      for (int k = 0; k < 1'000; ++k) {
        const int key = k % 2 == 0 ? m * 1'000 + k : 100'000 + m * 1'000 + k;
        write(dir / ("d" + std::to_string(key % 100)) / ("f" + std::to_string(key)), "m");
      }
      plan.add(dir, "mod" + std::to_string(m) + " loose tree (ours)", rw_mod::discover::MountKind::ModTree);
    }
  }
  ~MountFixture() { fs::remove_all(root); }
};

MountFixture& mount_fixture() {
  static MountFixture f;
  return f;
}

void BM_MountReference(benchmark::State& state) {
  auto& f = mount_fixture();
  for (auto _ : state) {
    rw_io::vfs::Vfs vfs;
    for (const auto& e : f.plan.entries) benchmark::DoNotOptimize(vfs.add_directory("", e.path));
  }
}
BENCHMARK(BM_MountReference)->Unit(benchmark::kMillisecond);

void BM_MountPlanApply(benchmark::State& state) {
  auto& f = mount_fixture();
  for (auto _ : state) {
    rw_io::vfs::Vfs vfs;
    auto report = rw_mod::discover::apply(vfs, f.plan);
    benchmark::DoNotOptimize(report.shadowed_count);
  }
}
BENCHMARK(BM_MountPlanApply)->Unit(benchmark::kMillisecond);

// 1 GiB in 64 files of 16 MiB.
struct HashFixture {
  fs::path root = fs::temp_directory_path() / ("rw-mod-bench-hash-" + std::to_string(::getpid()));
  std::vector<fs::path> files;
  HashFixture() {
    std::string block(16u << 20, 'x');
    for (int i = 0; i < 64; ++i) {
      block[0] = static_cast<char>(i);
      files.push_back(root / "mod" / ("part" + std::to_string(i) + ".bin"));
      write(files.back(), block);
    }
  }
  ~HashFixture() { fs::remove_all(root); }
};

HashFixture& hash_fixture() {
  static HashFixture f;
  return f;
}

// 64-bit FNV-1a written out over the files' bytes, read in the same 64 KiB
// pieces as the content hash reads them.
std::uint64_t fnv_loop(const HashFixture& f) {
  std::vector<std::uint8_t> buf(65'536);
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const auto& p : f.files) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t got = 0;
    while ((got = ::read(fd, buf.data(), buf.size())) > 0) {
      for (ssize_t i = 0; i < got; ++i) {
        h ^= buf[static_cast<std::size_t>(i)];
        h *= 0x100000001b3ull;
      }
    }
    ::close(fd);
  }
  return h;
}

void BM_FnvLoopReference(benchmark::State& state) {
  auto& f = hash_fixture();
  for (auto _ : state) benchmark::DoNotOptimize(fnv_loop(f));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1ll << 30));
}
BENCHMARK(BM_FnvLoopReference)->Unit(benchmark::kMillisecond);

void BM_ContentHashCold(benchmark::State& state) {
  auto& f = hash_fixture();
  using rw_core::testkit::thread_cpu_seconds;
  double seconds = 0;
  for (auto _ : state) {
    const double start = thread_cpu_seconds();
    benchmark::DoNotOptimize(rw_mod::discover::hash_dir(f.root / "mod"));
    seconds += thread_cpu_seconds() - start;
  }
  const double start = thread_cpu_seconds();
  benchmark::DoNotOptimize(fnv_loop(f));
  const double reference = thread_cpu_seconds() - start;
  state.counters["vs_fnv_loop"] = seconds / static_cast<double>(state.iterations()) / reference;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1ll << 30));
}
BENCHMARK(BM_ContentHashCold)->Unit(benchmark::kMillisecond);

void BM_ModSetHashCached(benchmark::State& state) {
  auto& f = hash_fixture();
  rw_mod::ModSet set;
  set.mods.push_back(rw_mod::LoadedMod{0, "big", "1", f.root / "mod", {}});
  benchmark::DoNotOptimize(set.hash());  // fills the cache
  for (auto _ : state) benchmark::DoNotOptimize(set.hash());
}
BENCHMARK(BM_ModSetHashCached)->Unit(benchmark::kMicrosecond);

}  // namespace
