// Database parsing with the first text lookup on a 30 MB synthetic database,
// and field reads by name, each beside a reference run: copying the file's
// bytes, and reading the same field at a known offset.
#include <benchmark/benchmark.h>

#include <cstring>

#include "../tests/cff_fixture.hpp"
#include "rw/data/database.hpp"

namespace {

const cff::Bytes& database_file() {
  static const cff::Bytes bytes = [] {
    cff::Bytes text;
    for (std::uint32_t i = 0; i < 45'000; ++i) {
      cff::append(text, cff::text_row(static_cast<std::uint16_t>(i / 3), static_cast<std::uint8_t>(i % 3),
                                      "text number " + std::to_string(i)));
    }
    cff::Bytes items;
    for (std::uint16_t i = 0; i < 20'000; ++i) cff::append(items, cff::item_row(i, i));
    return cff::container({{2003, items}, {2016, text}, {2024, cff::patterned(2024, 64, 60'000)}});
  }();
  return bytes;
}

void BM_ReferenceCopyFile(benchmark::State& state) {
  const cff::Bytes& file = database_file();
  for (auto _ : state) {
    cff::Bytes copy(file.size());
    std::memcpy(copy.data(), file.data(), file.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReferenceCopyFile)->Unit(benchmark::kMillisecond);

void BM_ParseAndFirstText(benchmark::State& state) {
  const cff::Bytes& file = database_file();
  for (auto _ : state) {
    auto db = rw_data::Database::parse(file);
    benchmark::DoNotOptimize(db->text_exact(1234, 1));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ParseAndFirstText)->Unit(benchmark::kMillisecond);

const rw_data::Record& sample_item() {
  static const rw_data::Record r =
      rw_data::Record::from_raw(cff::item_row(17, 100), 0, rw_data::fields::spec(2003)->fields);
  return r;
}

void BM_ReferenceFieldAtOffset(benchmark::State& state) {
  const rw_data::Record& r = sample_item();
  std::size_t offset = 17;
  benchmark::DoNotOptimize(offset);
  for (auto _ : state) {
    std::uint32_t v = 0;
    if (offset + 4 <= r.raw.size()) std::memcpy(&v, r.raw.data() + offset, 4);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ReferenceFieldAtOffset);

// The last field of the items table, asked for by its alias in another case:
// the slowest path of a lookup.
void BM_FieldByName(benchmark::State& state) {
  const rw_data::Record& r = sample_item();
  for (auto _ : state) benchmark::DoNotOptimize(r.u32("buyvalue"));
}
BENCHMARK(BM_FieldByName);

void BM_FirstFieldByName(benchmark::State& state) {
  const rw_data::Record& r = sample_item();
  for (auto _ : state) benchmark::DoNotOptimize(r.u16("ItemID"));
}
BENCHMARK(BM_FirstFieldByName);

}  // namespace
