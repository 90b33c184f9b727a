// Reading a 1,000,000-entry overlay file (900,000 rows and 100,000 row sets)
// and merging it into a 30 MB database, with the peak of allocated bytes
// each step adds. Reference in the same process: parsing the database.
//
// Allocated bytes are counted by the core test kit's replaced operator new.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "../../rw-data/tests/cff_fixture.hpp"
#include "rw/core/testkit/alloc_peak.hpp"
#include "rw/mod/textmerge.hpp"

namespace {

constexpr std::uint32_t kBaseQuests = 200'000;
constexpr std::uint32_t kTexts = 47'000;
constexpr std::uint32_t kRowSets = 100'000;
constexpr std::uint32_t kRows = 900'000;

const cff::Bytes& database_file() {
  static const cff::Bytes bytes = [] {
    cff::Bytes text;
    text.reserve(std::size_t{kTexts} * 566);
    for (std::uint32_t i = 0; i < kTexts; ++i) {
      cff::append(text, cff::text_row(static_cast<std::uint16_t>(i / 3), static_cast<std::uint8_t>(i % 3), "text " + std::to_string(i)));
    }
    cff::Bytes quests(std::size_t{kBaseQuests} * 17, 0);
    for (std::uint32_t i = 0; i < kBaseQuests; ++i) cff::put_u32(quests, std::size_t{i} * 17, i);
    return cff::container({{2016, text}, {2061, quests}});
  }();
  return bytes;
}

// Row sets replace quests 0..99,999 with two records each; rows change
// quests 100,000..999,999, of which the first 100,000 exist.
const std::vector<std::uint8_t>& overlay_file() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::string json = "{\"chunk\": 2061, \"rows\": [";
    for (std::uint32_t i = 0; i < kRows; ++i) {
      if (i != 0) json += ',';
      json += "{\"key\":" + std::to_string(kRowSets + i) + ",\"fields\":{\"ParentQuestID\":" + std::to_string(i) + ",\"SortOrder\":3}}";
    }
    json += "], \"row_sets\": [";
    for (std::uint32_t i = 0; i < kRowSets; ++i) {
      if (i != 0) json += ',';
      json += "{\"key\":" + std::to_string(i) + ",\"rows\":[{\"fields\":{\"ParentQuestID\":1}},{\"fields\":{\"bMainQuestFlag\":1}}]}";
    }
    json += "]}";
    return std::vector<std::uint8_t>(json.begin(), json.end());
  }();
  return bytes;
}

const rw_mod::TextOverlay& parsed_overlay() {
  static const rw_mod::TextOverlay overlay = rw_mod::TextOverlay::parse(2061, overlay_file()).value();
  return overlay;
}

// Starts counting the peak from what is allocated now.
rw_core::testkit::AllocationPeak reset_peak() { return {}; }

void report_peak(benchmark::State& state, const rw_core::testkit::AllocationPeak& start) {
  state.counters["peak_MB"] = static_cast<double>(start.peak()) / 1e6;
}

void BM_ReferenceParseDatabase(benchmark::State& state) {
  const cff::Bytes& file = database_file();
  for (auto _ : state) {
    const auto start = reset_peak();
    auto db = rw_data::Database::parse(file);
    benchmark::DoNotOptimize(db.ok());
    report_peak(state, start);
  }
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_ReferenceParseDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

// The JSON document alone, as the overlay reader reads it.
void BM_ReferenceJsonDocument(benchmark::State& state) {
  const auto& file = overlay_file();
  for (auto _ : state) {
    const auto start = reset_peak();
    auto doc = nlohmann::json::parse(file.begin(), file.end(), nullptr, false, false);
    benchmark::DoNotOptimize(doc.size());
    report_peak(state, start);
  }
}
BENCHMARK(BM_ReferenceJsonDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParseOverlay(benchmark::State& state) {
  const auto& file = overlay_file();
  for (auto _ : state) {
    const auto start = reset_peak();
    auto overlay = rw_mod::TextOverlay::parse(2061, file);
    benchmark::DoNotOptimize(overlay.ok());
    report_peak(state, start);
  }
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_ParseOverlay)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeOverlay(benchmark::State& state) {
  const rw_mod::TextOverlay& overlay = parsed_overlay();
  const std::vector<rw_mod::ModOverlay> mods{{"bench", {overlay}}};
  for (auto _ : state) {
    state.PauseTiming();
    auto db = rw_data::Database::parse(database_file()).value();
    state.ResumeTiming();
    const auto start = reset_peak();
    auto merged = rw_mod::textoverlay::merge_text_overlays(std::move(db), mods);
    if (!merged.ok() || merged->database.table(2061)->records.size() != 1'000'000 + kRowSets) state.SkipWithError("wrong merge");
    report_peak(state, start);
    state.PauseTiming();
    merged = rw_core::Error(rw_core::ErrorKind::Internal, "released");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MergeOverlay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
