// Engine figure records of a full map (8,191 figures) read into figures and
// written back, against copying the same bytes with memcpy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "rw/game/figure.hpp"

namespace {

using rw_game::figure::Figure;
constexpr std::size_t kFigures = 8191;
constexpr std::size_t kSize = rw_game::figure::kEngineRecordSize;

std::vector<std::uint8_t> random_records() {
  std::mt19937 rng(8191);
  std::vector<std::uint8_t> bytes(kFigures * kSize);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

std::span<const std::uint8_t> record(const std::vector<std::uint8_t>& bytes, std::size_t i) {
  return std::span(bytes).subspan(i * kSize, kSize);
}

void BM_FigureRecordRead(benchmark::State& state) {
  const auto bytes = random_records();
  for (auto _ : state)
    for (std::size_t i = 0; i < kFigures; ++i) {
      auto fig = Figure::from_engine_record(record(bytes, i));
      benchmark::DoNotOptimize(fig);
    }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FigureRecordRead)->Unit(benchmark::kMicrosecond);

void BM_FigureRecordWrite(benchmark::State& state) {
  auto bytes = random_records();
  std::vector<Figure> figures;
  for (std::size_t i = 0; i < kFigures; ++i) figures.push_back(*Figure::from_engine_record(record(bytes, i)));
  for (auto _ : state) {
    for (std::size_t i = 0; i < kFigures; ++i)
      benchmark::DoNotOptimize(figures[i].write_engine_record(std::span(bytes).subspan(i * kSize, kSize)));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FigureRecordWrite)->Unit(benchmark::kMicrosecond);

// The reference: the same bytes copied record by record.
void BM_FigureRecordMemcpy(benchmark::State& state) {
  const auto bytes = random_records();
  std::vector<std::uint8_t> out(bytes.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < kFigures; ++i) std::memcpy(out.data() + i * kSize, bytes.data() + i * kSize, kSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FigureRecordMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
