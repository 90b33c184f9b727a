// Texel reads of a packed 4096 x 4096 sheet beside the same reads of the
// plain sheet, and the packing of that sheet beside one plain zstd call at
// level 1 over the same bytes.
#include <benchmark/benchmark.h>
#include <zstd.h>

#include "rw/ui/art/texture.hpp"

namespace {

using rw_ui::Texture;

constexpr std::uint32_t kSide = 4096;

// A UI-like sheet: flat areas, gradients and edges.
const rw_ui::Bytes& sheet_bytes() {
  static const rw_ui::Bytes bytes = [] {
    rw_ui::Bytes out(std::size_t{kSide} * kSide * 4);
    for (std::uint32_t y = 0; y < kSide; ++y) {
      for (std::uint32_t x = 0; x < kSide; ++x) {
        const std::size_t i = (std::size_t{y} * kSide + x) * 4;
        const bool inside = ((x / 96) + (y / 64)) % 3 != 0;
        out[i] = static_cast<std::uint8_t>(inside ? x / 16 : 0);
        out[i + 1] = static_cast<std::uint8_t>(inside ? y / 16 : 0);
        out[i + 2] = static_cast<std::uint8_t>((x ^ y) & 0x30);
        out[i + 3] = inside ? 255 : 0;
      }
    }
    return out;
  }();
  return bytes;
}

Texture plain_sheet() { return *Texture::from_rgba(kSide, kSide, sheet_bytes()); }

void read_rows(benchmark::State& state, const Texture& t) {
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (std::uint32_t y = 0; y < kSide; ++y)
      for (std::uint32_t x = 0; x < kSide; ++x) sum += t.texel(x, y);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// The reference: row-by-row reads of the plain sheet.
void BM_TexelRowsPlain(benchmark::State& state) {
  static const Texture t = plain_sheet();
  read_rows(state, t);
}

// The bands are unpacked before the timing starts and stay held (nothing
// trims them), so this is the cost of the reads alone.
void BM_TexelRowsPacked(benchmark::State& state) {
  static const Texture t = [] {
    Texture packed = plain_sheet().packed();
    for (std::uint32_t y = 0; y < kSide; ++y) benchmark::DoNotOptimize(packed.texel(0, y));
    return packed;
  }();
  if (t.banded() == nullptr) state.SkipWithError("the sheet did not pack");
  read_rows(state, t);
}

// The reference: one zstd call at level 1 over the whole sheet.
void BM_ZstdCompressLevel1(benchmark::State& state) {
  const rw_ui::Bytes& src = sheet_bytes();
  rw_ui::Bytes dst(ZSTD_compressBound(src.size()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZSTD_compress(dst.data(), dst.size(), src.data(), src.size(), 1));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(src.size()));
}

void BM_TexturePacked(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Texture t = plain_sheet();
    state.ResumeTiming();
    Texture packed = std::move(t).packed();
    benchmark::DoNotOptimize(packed.banded());
    state.PauseTiming();
    { Texture gone = std::move(packed); }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sheet_bytes().size()));
}

}  // namespace

BENCHMARK(BM_TexelRowsPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexelRowsPacked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZstdCompressLevel1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TexturePacked)->Unit(benchmark::kMillisecond)->UseRealTime();
