// The converted game-data layers and the install mounts. Each figure comes
// with a reference run in the same process, so the ratio of the two is what
// compares across machines:
// - lookups through five layers (four packages ahead of a loose folder)
//   against the same lookups in the loose folder alone;
// - HD model misses in a folder of 5,000 files against hits;
// - mounting an install of 150,000 keys against one package mount of the
//   same number of keys.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../tests/gamedata_fixture.hpp"
#include "rw/assets/gamedata.hpp"
#include "rw/assets/gamedata_mount.hpp"

namespace {

using namespace rw_assets::gamedata;

constexpr int kLooseFiles = 2'000;

std::string loose_name(int i) { return "textures/t" + std::to_string(i) + ".ktx2"; }

struct Layers {
  gdfx::Scratch dir;
  Sources five;
  Sources loose_only;
  Layers() {
    for (int i = 0; i < kLooseFiles; ++i) dir.write("loose/" + loose_name(i), "x");
    for (int p = 0; p < 4; ++p) {
      std::vector<gdfx::Member> members;
      for (int i = 0; i < 5'000; ++i)
        members.push_back({"textures/p" + std::to_string(p) + "_" + std::to_string(i) + ".ktx2", {1}});
      auto path = dir.write("p" + std::to_string(p) + ".elpak", gdfx::package(std::move(members)));
      five.push(*ArchiveSource::open(path));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // let the folders settle
    auto loose = std::make_shared<LooseFolder>(dir / "loose");
    five.push(loose);
    loose_only.push(loose);
  }
};

Layers& layers() {
  static Layers l;
  return l;
}

void run_lookups(benchmark::State& state, const Sources& s, bool hits) {
  std::vector<std::string> names;
  for (int i = 0; i < kLooseFiles; ++i) names.push_back(hits ? loose_name(i) : "textures/absent" + std::to_string(i));
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    found += s.contains(names[i]) ? 1 : 0;
    i = (i + 1) % names.size();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_LookupFiveLayersHit(benchmark::State& state) { run_lookups(state, layers().five, true); }
void BM_LookupLooseOnlyHit(benchmark::State& state) { run_lookups(state, layers().loose_only, true); }
void BM_LookupFiveLayersMiss(benchmark::State& state) { run_lookups(state, layers().five, false); }
void BM_LookupLooseOnlyMiss(benchmark::State& state) { run_lookups(state, layers().loose_only, false); }
BENCHMARK(BM_LookupFiveLayersHit);
BENCHMARK(BM_LookupLooseOnlyHit);
BENCHMARK(BM_LookupFiveLayersMiss);
BENCHMARK(BM_LookupLooseOnlyMiss);

void run_hd_model(benchmark::State& state, bool hit) {
  static gdfx::Scratch dir;
  static bool made = false;
  if (!made) {
    for (int i = 0; i < 5'000; ++i) dir.write("models_hd/Model_" + std::to_string(i) + ".glb", "m");
    made = true;
    // A folder listed within two seconds of a change is listed again on a
    // miss; measure the settled state.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  }
  const GamedataDir gd(dir.path());
  std::size_t found = 0;
  for (auto _ : state) found += gd.hd_model(hit ? "Model_42" : "absent").has_value() ? 1 : 0;
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
void BM_HdModelMiss5000(benchmark::State& state) { run_hd_model(state, false); }
void BM_HdModelHit5000(benchmark::State& state) { run_hd_model(state, true); }
BENCHMARK(BM_HdModelMiss5000);
BENCHMARK(BM_HdModelHit5000);

// base.elpak with 100,000 members, two game archives of 20,000 and two
// patches of 5,000: 150,000 keys.
struct Install {
  gdfx::Scratch dir;
  Install() {
    std::vector<gdfx::Member> base;
    for (int i = 0; i < 100'000; ++i) base.push_back({"data/b" + std::to_string(i), {1}});
    dir.write("base.elpak", gdfx::package(std::move(base)));
    for (int a = 1; a <= 2; ++a) {
      std::vector<gdfx::PakMember> members;
      for (int i = 0; i < 20'000; ++i) members.push_back({"data", "a" + std::to_string(a) + "_" + std::to_string(i), {1}});
      dir.write("pak/rw" + std::to_string(a) + ".pak", gdfx::pak(members));
    }
    for (int p = 1; p <= 2; ++p) {
      std::vector<gdfx::Member> members;
      for (int i = 0; i < 5'000; ++i) members.push_back({"patch/p" + std::to_string(p) + "_" + std::to_string(i), {1}});
      dir.write("patches/p" + std::to_string(p) + ".elpak", gdfx::package(std::move(members)));
    }
    std::vector<gdfx::Member> flat;
    for (int i = 0; i < 150'000; ++i) flat.push_back({"k" + std::to_string(i), {1}});
    dir.write("flat.elpak", gdfx::package(std::move(flat)));
  }
};

Install& install() {
  static Install i;
  return i;
}

void BM_MountInstallBase150k(benchmark::State& state) {
  const auto& dir = install().dir;
  std::size_t keys = 0;
  for (auto _ : state) {
    rw_io::vfs::Vfs vfs;
    auto summary = mount_install_base(vfs, dir.path(), "");
    if (!summary) state.SkipWithError(summary.error().display().c_str());
    keys = vfs.keys().size();
  }
  state.counters["keys"] = static_cast<double>(keys);
}
void BM_MountOnePackage150k(benchmark::State& state) {
  const auto& dir = install().dir;
  std::size_t keys = 0;
  for (auto _ : state) {
    rw_io::vfs::Vfs vfs;
    auto id = mount_root_pack(vfs, dir / "flat.elpak", "");
    if (!id) state.SkipWithError(id.error().display().c_str());
    keys = vfs.keys().size();
  }
  state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_MountInstallBase150k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MountOnePackage150k)->Unit(benchmark::kMillisecond);

}  // namespace
