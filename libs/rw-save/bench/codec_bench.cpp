// Chunk codecs against a plain copy of the bytes they read: the state-machine
// table of 2,000 machines holding every condition and action kind, decoded
// and encoded again, against a copy of its payload; the explored-area raster
// split into header and planes against a copy of its 4 MiB of planes. Every
// side allocates its output afresh in each round.
#include <benchmark/benchmark.h>

#include <cstring>

#include "rw/save/fog.hpp"
#include "rw/save/statemachine.hpp"
#include "rw/save/testkit/fixture.hpp"

namespace {

using rw_save::Bytes;
namespace tk = rw_save::testkit;

const Bytes& machines() {
  static const Bytes payload = tk::state_machine_table(2000, 17);
  return payload;
}

const Bytes& raster() {
  static const Bytes payload = [] {
    tk::Builder b;
    b.zeros(30).u32(2).u16(1).u16(2).u32(0).u32(0).u32(0).u32(1).u16(3).u16(4).u16(5);
    Bytes out = b.bytes;
    out.reserve(out.size() + rw_save::kFogBodyBytes);
    for (std::size_t i = 0; i < rw_save::kFogBodyBytes; ++i) out.push_back(static_cast<std::uint8_t>(i * 7 >> 3));
    return out;
  }();
  return payload;
}

// A fresh copy of `bytes`, the reference of both codecs.
void copy_of(benchmark::State& state, const Bytes& bytes) {
  for (auto _ : state) {
    Bytes copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_StateMachineDecodeEncode(benchmark::State& state) {
  const Bytes& payload = machines();
  for (auto _ : state) {
    auto table = rw_save::GdStateMachineTable::decode(payload, rw_save::kStateMachineVersion);
    if (!table.ok()) {
      state.SkipWithError("the table did not decode");
      break;
    }
    Bytes out = table->encode();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
  state.counters["payload_mb"] = static_cast<double>(payload.size()) / 1e6;
}
BENCHMARK(BM_StateMachineDecodeEncode)->Unit(benchmark::kMillisecond);

void BM_StateMachineCopyReference(benchmark::State& state) { copy_of(state, machines()); }
BENCHMARK(BM_StateMachineCopyReference)->Unit(benchmark::kMillisecond);

void BM_FogDecode(benchmark::State& state) {
  const Bytes& payload = raster();
  for (auto _ : state) {
    auto fog = rw_save::GdUnexplored::decode(payload);
    if (!fog.ok()) {
      state.SkipWithError("the raster did not decode");
      break;
    }
    benchmark::DoNotOptimize(fog->planes[3].data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_FogDecode)->Unit(benchmark::kMillisecond);

void BM_FogCopyReference(benchmark::State& state) {
  static const Bytes planes(raster().end() - static_cast<std::ptrdiff_t>(rw_save::kFogBodyBytes), raster().end());
  copy_of(state, planes);
}
BENCHMARK(BM_FogCopyReference)->Unit(benchmark::kMillisecond);

}  // namespace
