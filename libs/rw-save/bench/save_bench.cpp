// Opening and editing a large synthetic save: 30 map dumps, each compressed,
// each holding a compressed 4 MiB fog raster and a dozen small chunks.
// Opening is read against zlib's own uncompress of the same stored payloads;
// writing with one nested chunk replaced against a plain copy of the file.
// Every side allocates its output afresh in each round; the allocator is told
// to keep freed memory mapped, so that the first touch of new pages (which
// on a virtual machine can cost more than the work itself) does not decide
// the figures.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "rw/io/chunkfile.hpp"
#include "rw/save/savefile.hpp"
#include "rw/save/testkit/fixture.hpp"

namespace {

using rw_save::Bytes;
namespace tk = rw_save::testkit;

[[maybe_unused]] const bool kKeepMemory = [] {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

constexpr int kDumps = 30;
constexpr std::size_t kFog = 4u << 20;

const Bytes& big_save() {
  static const Bytes save = [] {
    tk::Container c;
    c.chunk(0x1C, 1, tk::wstr("maps/dump00"));
    c.chunk(0x2F, 3, tk::save_info("maps/dump00.map", "bench", 128, rw_save::kMapPictureBytes), tk::Pack::Fast);
    for (int i = 0; i < kDumps; ++i) {
      const std::string name = "maps/dump" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      c.chunk(0x24, 1, tk::dump_payload(name, tk::map_dump_container(kFog, 10, static_cast<std::uint32_t>(i + 1))),
              tk::Pack::Fast);
    }
    return c.bytes;
  }();
  return save;
}

void BM_OpenSave(benchmark::State& state) {
  const Bytes& bytes = big_save();
  for (auto _ : state) {
    auto save = rw_save::SaveFile::open(bytes);
    if (!save.ok()) state.SkipWithError("the save did not open");
    benchmark::DoNotOptimize(save);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_mb"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_OpenSave)->Unit(benchmark::kMillisecond);

// The reference: zlib's uncompress of every compressed stored payload into a
// buffer of its declared size, all kept until the round ends, as an opened
// save keeps them.
void BM_UncompressReference(benchmark::State& state) {
  const Bytes& bytes = big_save();
  const auto file = rw_io::ChunkFile::parse(bytes).value();
  for (auto _ : state) {
    std::vector<Bytes> payloads;
    for (const auto& d : file.descriptors) {
      if (!(d.flags & rw_io::kChunkCompressed)) continue;
      Bytes& out = payloads.emplace_back(d.unpacked_size);
      uLongf n = d.unpacked_size;
      if (uncompress(out.data(), &n, bytes.data() + d.offset, d.stored_size) != Z_OK)
        state.SkipWithError("uncompress failed");
    }
    benchmark::DoNotOptimize(payloads.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_UncompressReference)->Unit(benchmark::kMillisecond);

void BM_WriteWithOneNestedEdit(benchmark::State& state) {
  const Bytes& bytes = big_save();
  const auto save = rw_save::SaveFile::open(bytes).value();
  rw_save::SaveEdits edits;
  edits.dumps.push_back({"maps/dump07", {{0x09, Bytes(12, 0x77)}}});
  for (auto _ : state) {
    auto out = save.write_with_edits(edits);
    if (!out.ok()) state.SkipWithError("the save was not written");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_WriteWithOneNestedEdit)->Unit(benchmark::kMillisecond);

void BM_CopyReference(benchmark::State& state) {
  const Bytes& bytes = big_save();
  for (auto _ : state) {
    Bytes copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CopyReference)->Unit(benchmark::kMillisecond);

}  // namespace
