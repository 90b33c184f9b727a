// Reading and saving a faces manifest of 20,000 entries with the strict
// record reader, beside a plain nlohmann parse and dump of the same text; the
// ratio is what the strict reading (exact integers, duplicate and missing
// field checks) costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "rw/face/convert.hpp"

namespace {

using rw_face::convert::Entry;
using rw_face::convert::Manifest;

Manifest big_manifest() {
  Manifest m;
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    h = h * 6364136223846793005ull + 1442695040888963407ull;
    const std::string stem = "clip" + std::to_string(i);
    if (i % 10 == 0) {
      m.entries["rig:head" + std::to_string(i)] =
          Entry{"skinning/b20/head" + std::to_string(i) + ".msb", h, "facerig/6.2", "", "helmet", 1700000000u + i};
    } else {
      m.entries["lip:npc/" + stem] =
          Entry{"sound/speech/" + stem + ".mp3", h, "lipsync/3", "lipsync/npc/" + stem + ".lip", "", 1700000000u + i};
    }
  }
  return m;
}

const std::string& text() {
  static const std::string t = big_manifest().to_json();
  return t;
}

void BM_ManifestFromBytes(benchmark::State& state) {
  const std::string& t = text();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
  for (auto _ : state) {
    Manifest m = Manifest::from_bytes(bytes);
    benchmark::DoNotOptimize(m.entries.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ManifestFromBytes)->Unit(benchmark::kMillisecond);

void BM_PlainJsonParse(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(t);
    benchmark::DoNotOptimize(j.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_PlainJsonParse)->Unit(benchmark::kMillisecond);

// Each round changes one entry so the file is written, not skipped as unchanged.
void BM_ManifestSave(benchmark::State& state) {
  Manifest m = big_manifest();
  const auto dir = std::filesystem::temp_directory_path() / ("rw-face-manifest-bench-" + std::to_string(::getpid()));
  std::uint64_t round = 0;
  for (auto _ : state) {
    m.entries.begin()->second.date = ++round;
    if (!m.save(dir)) state.SkipWithError("save failed");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ManifestSave)->Unit(benchmark::kMillisecond);

void BM_PlainJsonDump(benchmark::State& state) {
  const auto j = nlohmann::json::parse(text());
  for (auto _ : state) {
    std::string out = j.dump(2);
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_PlainJsonDump)->Unit(benchmark::kMillisecond);

}  // namespace
