// The wind schedule beside the wind noise: the environment director samples
// the schedule every step, so its cost is measured against one octave lookup.
// At t = 100,000 s the gust walk is at its longest.
#include <benchmark/benchmark.h>

#include "rw/render/environment/wind.hpp"
#include "rw/render/environment/wind_schedule.hpp"

namespace {

using rw_render::wind_schedule::WindSchedule;

void schedule_at(benchmark::State& state, float t) {
  std::uint32_t seed = 0x5EED;
  for (auto _ : state) {
    benchmark::DoNotOptimize(WindSchedule::at(seed, t));
    seed += 1;
  }
}

void BM_ScheduleAt60s(benchmark::State& state) { schedule_at(state, 60.0f); }
void BM_ScheduleAt100000s(benchmark::State& state) { schedule_at(state, 100000.0f); }

// The reference: one octave lookup per iteration.
void BM_Octave(benchmark::State& state) {
  float x = 0.25f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rw_render::wind::octave(x, 17.5f, 60.0f));
    x += 0.01f;
  }
}

}  // namespace

BENCHMARK(BM_Octave);
BENCHMARK(BM_ScheduleAt60s);
BENCHMARK(BM_ScheduleAt100000s);
