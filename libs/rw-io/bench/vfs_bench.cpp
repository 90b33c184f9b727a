// Mount time of a 150,000-member game archive (and how many bytes mounting
// reads) and of a 150,000-file folder tree; 1,000,000 lookups of existing and
// missing keys, beside the same probes of a plain std::unordered_map. The
// lookup benchmark times both references in the same run and reports its
// processor time over theirs: "vs_map_normalised" against probes that
// normalise the key first, as a lookup of a caller's path must, and "vs_map"
// against bare probes of keys already normalised.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "rw/core/le.hpp"
#include "rw/core/testkit/timing.hpp"
#include "rw/io/file.hpp"
#include "rw/io/vfs.hpp"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kEntries = 150'000;
constexpr std::size_t kLookups = 1'000'000;
constexpr std::size_t kMemberSize = 256;

std::string member_path(std::size_t i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Data\\Set%03zu\\File%06zu.dds", i / 1000, i);
  return buf;
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { rw_core::le::store32(&b[at], v); }

// Header, entry table, name area (reversed strings), then the member data.
std::vector<std::uint8_t> synthetic_pak() {
  std::vector<std::uint8_t> names, table(16 * kEntries);
  for (std::size_t i = 0; i < kEntries; ++i) {
    std::string path = member_path(i);
    std::size_t cut = path.rfind('\\');
    std::string dir = path.substr(0, cut), name = path.substr(cut + 1);
    put32(table, 16 * i, kMemberSize);
    put32(table, 16 * i + 4, static_cast<std::uint32_t>(i * kMemberSize));
    put32(table, 16 * i + 8, static_cast<std::uint32_t>(names.size()));
    names.push_back(0);
    names.push_back(0);
    names.insert(names.end(), name.rbegin(), name.rend());
    names.push_back(0);
    put32(table, 16 * i + 12, static_cast<std::uint32_t>(names.size()));
    names.insert(names.end(), dir.rbegin(), dir.rend());
    names.push_back(0);
  }
  std::vector<std::uint8_t> out(92, 0);
  put32(out, 0, 4);
  std::memcpy(out.data() + 4, "IMMENSE PAKFILE V 4.0\r\n", 23);
  put32(out, 76, kEntries);
  put32(out, 84, static_cast<std::uint32_t>(92 + table.size() + names.size()));
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), names.begin(), names.end());
  out.resize(out.size() + kEntries * kMemberSize, 0x5A);
  return out;
}

struct Fixture {
  fs::path dir;
  fs::path pak;
  std::uint64_t pak_size = 0;
  fs::path tree;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "rw-vfs-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    pak = dir / "rw1.pak";
    auto bytes = synthetic_pak();
    pak_size = bytes.size();
    if (!rw_io::write_file_atomic(pak, bytes).ok()) std::abort();
    tree = dir / "tree";
    for (std::size_t i = 0; i < kEntries; ++i) {
      std::string rel = member_path(i);
      for (char& c : rel) c = c == '\\' ? '/' : c;
      fs::path p = tree / rel;
      if (i % 1000 == 0) fs::create_directories(p.parent_path());
      std::ofstream(p).put('x');
    }
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Bytes this process has read through read-like system calls so far.
std::uint64_t bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

void BM_MountPak(benchmark::State& state) {
  Fixture& f = fixture();
  std::uint64_t read = 0;
  for (auto _ : state) {
    std::uint64_t before = bytes_read();
    rw_io::vfs::Vfs v;
    if (!v.add_pak("", f.pak).ok()) state.SkipWithError("mount failed");
    read = bytes_read() - before;
    benchmark::DoNotOptimize(v);
  }
  state.counters["archive_bytes"] = static_cast<double>(f.pak_size);
  state.counters["bytes_read"] = static_cast<double>(read);
}
BENCHMARK(BM_MountPak)->Unit(benchmark::kMillisecond);

void BM_MountFolder(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    rw_io::vfs::Vfs v;
    if (!v.add_directory("", f.tree).ok()) state.SkipWithError("mount failed");
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_MountFolder)->Unit(benchmark::kMillisecond);

// Half the probes name existing keys, half missing ones, in a scattered order.
std::vector<std::string> probe_keys() {
  std::vector<std::string> keys;
  keys.reserve(kLookups);
  std::uint32_t x = 1;
  for (std::size_t i = 0; i < kLookups; ++i) {
    x = x * 1664525u + 1013904223u;
    std::size_t n = (x >> 8) % kEntries;
    std::string key = rw_io::vfs::normalise(member_path(n));
    if (i % 2 == 1) key += ".missing";
    keys.push_back(std::move(key));
  }
  return keys;
}

// Runs the 1,000,000 probes once per iteration; `found(key)` is one lookup.
template <class Found>
void run_probes(benchmark::State& state, Found found) {
  auto keys = probe_keys();
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const auto& k : keys) hits += found(k);
  }
  benchmark::DoNotOptimize(hits);
  state.counters["per_lookup"] = benchmark::Counter(static_cast<double>(kLookups),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

std::unordered_map<std::string, std::uint64_t> reference_map() {
  std::unordered_map<std::string, std::uint64_t> map;
  for (std::size_t i = 0; i < kEntries; ++i) map.emplace(rw_io::vfs::normalise(member_path(i)), i);
  return map;
}

// Processor seconds of one pass of `found` over the keys.
template <class Found>
double pass_seconds(const std::vector<std::string>& keys, Found found) {
  const double start = rw_core::testkit::thread_cpu_seconds();
  std::size_t hits = 0;
  for (const auto& k : keys) hits += found(k);
  benchmark::DoNotOptimize(hits);
  return rw_core::testkit::thread_cpu_seconds() - start;
}

void BM_VfsLookup(benchmark::State& state) {
  rw_io::vfs::Vfs v;
  if (!v.add_pak("", fixture().pak).ok()) state.SkipWithError("mount failed");
  const auto keys = probe_keys();
  const auto map = reference_map();
  double ours = 0, probe = 0, normalised = 0;
  for (auto _ : state) {
    ours += pass_seconds(keys, [&](const std::string& k) { return v.resolve_probe(k).has_value(); });
    state.PauseTiming();
    probe += pass_seconds(keys, [&](const std::string& k) { return map.find(k) != map.end(); });
    normalised +=
        pass_seconds(keys, [&](const std::string& k) { return map.find(rw_io::vfs::normalise(k)) != map.end(); });
    state.ResumeTiming();
  }
  state.counters["per_lookup"] = benchmark::Counter(static_cast<double>(kLookups),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
  state.counters["vs_map"] = ours / probe;
  state.counters["vs_map_normalised"] = ours / normalised;
}
BENCHMARK(BM_VfsLookup)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapLookup(benchmark::State& state) {
  auto map = reference_map();
  run_probes(state, [&](const std::string& k) { return map.find(k) != map.end(); });
}
BENCHMARK(BM_UnorderedMapLookup)->Unit(benchmark::kMillisecond);

// The same probes, each normalised first as the Vfs does with a caller's path.
void BM_UnorderedMapNormalisedLookup(benchmark::State& state) {
  auto map = reference_map();
  run_probes(state, [&](const std::string& k) { return map.find(rw_io::vfs::normalise(k)) != map.end(); });
}
BENCHMARK(BM_UnorderedMapNormalisedLookup)->Unit(benchmark::kMillisecond);

}  // namespace
