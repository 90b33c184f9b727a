// Inflation throughput of a 64 MiB chunk payload, beside zlib's own
// uncompress on the same stream: the ratio of the two is the figure.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "rw/io/chunkfile.hpp"

namespace {

constexpr std::size_t kSize = 64u << 20;

// Game-like data: records of small integers and repeated names with noise.
std::vector<std::uint8_t> synthetic() {
  std::vector<std::uint8_t> raw(kSize);
  std::uint32_t x = 12345;
  static const char* names[] = {"footman", "archer", "lumberjack", "stonecutter", "tower"};
  std::size_t i = 0;
  while (i < raw.size()) {
    x = x * 1664525u + 1013904223u;
    if ((x >> 28) < 6) {
      const char* n = names[(x >> 8) % 5];
      for (; *n && i < raw.size(); ++n) raw[i++] = static_cast<std::uint8_t>(*n);
    } else {
      for (int k = 0; k < 8 && i < raw.size(); ++k) raw[i++] = static_cast<std::uint8_t>((x >> (k * 3)) & 0x1F);
    }
  }
  return raw;
}

struct Fixture {
  std::vector<std::uint8_t> container;
  std::vector<std::uint8_t> stream;
  rw_io::ChunkFile file;
  Fixture() {
    auto raw = synthetic();
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    stream.resize(n);
    compress2(stream.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6);
    stream.resize(n);
    auto f = rw_io::ChunkFile::parse(std::vector<std::uint8_t>{0x12, 0xDD, 0x72, 0xDD, 3, 0, 0, 0, 0, 0, 0, 0,
                                                                0,    0,    0,    0,    0, 0, 0, 0})
                 .value();
    f.append(1, 1);
    f.descriptors[0].flags = rw_io::kChunkCompressed;
    f.descriptors[0].unpacked_size = static_cast<std::uint32_t>(raw.size());
    container = f.write(std::vector<std::vector<std::uint8_t>>{stream}).value();
    file = rw_io::ChunkFile::parse(container).value();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ChunkPayload(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto p = f.file.payload_at(0, f.container);
    benchmark::DoNotOptimize(p.value().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_ZlibUncompress(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    std::vector<std::uint8_t> out(kSize);
    uLongf n = kSize;
    uncompress(out.data(), &n, f.stream.data(), static_cast<uLong>(f.stream.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

}  // namespace

BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkPayload)->Unit(benchmark::kMillisecond);
