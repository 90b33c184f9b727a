// Music and ambience speeds, each beside a reference run in the same
// iteration ("vs_ref" is our time over the reference's):
// - AmbienceNodes::tick over one hour of game time (36,000 steps of 0.1 s) on
//   64 nodes with 8 sounds each, beside a loop that only steps the same two
//   generator lanes the same number of times: the difference is the cost of
//   picking sounds and building one-shots;
// - Director::update 100,000 times (100 ms apart) on a 4,096-track library
//   with a music I/O that answers at once, beside StreamLibrary::select alone
//   with the same input the same number of times.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "paired.hpp"
#include "rw/sound/ambience.hpp"
#include "rw/sound/music.hpp"

namespace {

using namespace rw_sound;
using sound_bench::paired;

AmbienceNodes busy_nodes() {
  std::vector<TileCount> tiles;
  std::vector<EnvSound> sounds;
  for (std::uint16_t n = 0; n < 64; ++n) {
    const std::string category = "ground_" + std::to_string(n);
    tiles.push_back({n, category, 100u + n});
    for (int k = 0; k < 8; ++k) {
      sounds.push_back(EnvSound{"atmo_" + category + "_" + std::to_string(k), category, 0.8f, 0.02f * (k + 1),
                                static_cast<std::uint8_t>(k % 8)});
    }
  }
  return AmbienceNodes(tiles, sounds, 0x1234567890ABCDEFULL);
}

void BM_AmbienceTickOneHour(benchmark::State& state) {
  AmbienceNodes nodes = busy_nodes();
  std::uint64_t lanes = 0x1234567890ABCDEFULL;
  std::size_t shots = 0;
  paired(
      state,
      [&] {
        for (int step = 0; step < 36'000; ++step) shots += nodes.tick(step % 4 == 0, 0.1f).size();
      },
      [&] {
        auto low = static_cast<std::uint32_t>(lanes);
        auto high = static_cast<std::uint32_t>(lanes >> 32);
        for (int step = 0; step < 36'000; ++step) {
          for (int node = 0; node < 64; ++node) {
            low = low * 1103515245u + 12345678u;
            high = high * 1103515245u + 12345678u;
          }
          benchmark::DoNotOptimize(low);
        }
        lanes = (static_cast<std::uint64_t>(high) << 32) | low;
      });
  benchmark::DoNotOptimize(shots);
  state.counters["one_shots_per_hour"] =
      static_cast<double>(shots) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AmbienceTickOneHour)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// Loads at once; every voice plays its track's length on the given clock.
struct InstantIo final : MusicIo {
  std::int64_t* now = nullptr;
  std::map<VoiceId, std::int64_t> ends;
  VoiceId next = 1;

  std::optional<std::uint64_t> track_length_ms(std::uint32_t, std::string_view) override { return 60'000; }
  TrackLoad track_load(std::uint32_t, std::string_view) override { return TrackLoad::ready(60'000); }
  std::optional<VoiceId> start(const TrackStart& request) override {
    ends[next] = *now + request.delay_ms + 60'000;
    return next++;
  }
  void fade(VoiceId, std::int64_t, std::int64_t, bool, float) override {}
  bool is_playing(VoiceId voice) override {
    auto it = ends.find(voice);
    return it != ends.end() && it->second > *now;
  }
};

rw_audio::stream::StreamLibrary big_library() {
  std::string text;
  const char* types[] = {"MainMenu", "Plain", "Night", "Combat"};
  for (const char* t : types) text += std::string("SndAddTrackType{ Name = \"") + t + "\" }\n";
  for (int id = 1; id <= 4096; ++id) {
    text += "SndAddTrack{ Id = " + std::to_string(id) + ", File = \"music/t" + std::to_string(id) +
            ".mp3\", Type = \"" + types[id % 4] + "\" }\n";
  }
  std::string transitions;
  for (int id = 1; id <= 256; ++id) {
    transitions += "SndAddTransition{ From = \"t" + std::to_string(id) + ".mp3\", To = \"t" +
                   std::to_string(id + 4) + ".mp3\", Effects = { { Type = \"StartTo\", Start = 50000 } } }\n";
  }
  rw_audio::stream::StreamLibrary library;
  (void)library.read_track_list(text, false, false);
  (void)library.read_transitions(transitions);
  return library;
}

void BM_DirectorUpdate100k(benchmark::State& state) {
  const rw_audio::stream::StreamLibrary library = big_library();
  Director director(library, 42);
  std::int64_t now = 0;
  InstantIo io;
  io.now = &now;
  paired(
      state,
      [&] {
        for (int i = 0; i < 100'000; ++i, now += 100) director.update(now, io);
      },
      [&] {
        SplitMix rng(42);
        rw_audio::stream::SelectionInput input;
        std::size_t sink = 0;
        for (int i = 0; i < 100'000; ++i) {
          input.current = static_cast<std::uint32_t>(sink % 4096 + 1);
          if (auto s = library.select(input, i * 100, std::nullopt, rng)) sink += s->track;
        }
        benchmark::DoNotOptimize(sink);
      });
  state.counters["starts"] = static_cast<double>(io.next - 1) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DirectorUpdate100k)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
