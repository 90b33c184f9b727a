// The art store's texture source paths beside plain ways of doing the same:
// - SourceLookup::bytes of 2,000 members of one game archive, which keeps the
//   archive open on the thread, against Vfs::read_virtual of the same members
//   (one open per read);
// - a read-ahead of 500 textures on 8 workers, taken in order, against a
//   plain loop calling the same loader.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rw-io/tests/pak_fixture.hpp"
#include "rw/io/file.hpp"
#include "rw/render/scene/art.hpp"

namespace {

namespace fs = std::filesystem;
using rw_render::art::SourceLookup;
using rw_render::texture_source::Outcome;
using rw_render::texture_source::Prefetched;

constexpr int kMembers = 2000;
constexpr int kAhead = 500;
constexpr std::size_t kMemberBytes = 16 * 1024;

// One archive of kMembers textures in a temporary folder, mounted once.
struct Archive {
  fs::path dir;
  rw_io::vfs::Vfs vfs;
  std::vector<std::string> names;

  Archive() {
    std::string pattern = (fs::temp_directory_path() / "rw-render-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    std::vector<pak_fixture::Member> members;
    for (int i = 0; i < kMembers; ++i) {
      const std::string name = "tex" + std::to_string(i) + ".dds";
      members.push_back({"texture", name, pak_fixture::Bytes(kMemberBytes, static_cast<std::uint8_t>(i))});
      names.push_back(name);
    }
    if (!rw_io::write_file_atomic(dir / "rw1.pak", pak_fixture::build(members)).ok()) std::abort();
    if (!vfs.add_pak("", dir / "rw1.pak").ok()) std::abort();
  }
  ~Archive() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Archive& archive() {
  static Archive a;
  return a;
}

void BM_SourceLookupHeldArchive(benchmark::State& state) {
  Archive& a = archive();
  const rw_render::curated::CuratedTextures none;
  const SourceLookup lookup{none, a.vfs};
  for (auto _ : state) {
    for (const std::string& name : a.names) benchmark::DoNotOptimize(lookup.bytes(name));
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_SourceLookupHeldArchive)->Unit(benchmark::kMillisecond);

void BM_ReadVirtualOpenPerRead(benchmark::State& state) {
  Archive& a = archive();
  for (auto _ : state) {
    for (const std::string& name : a.names) benchmark::DoNotOptimize(a.vfs.read_virtual("texture/" + name));
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_ReadVirtualOpenPerRead)->Unit(benchmark::kMillisecond);

std::vector<std::string> ahead_names() {
  const auto& all = archive().names;
  return {all.begin(), all.begin() + kAhead};
}

void BM_ReadAheadEightWorkers(benchmark::State& state) {
  Archive& a = archive();
  const rw_render::curated::CuratedTextures none;
  const std::vector<std::string> names = ahead_names();
  for (auto _ : state) {
    Prefetched p(names, rw_render::texture_source::kDefaultBudget);
    const SourceLookup lookup{none, a.vfs};
    p.fill(8, [&](const std::string& name) { return lookup.bytes(name); });
    for (const std::string& name : names) benchmark::DoNotOptimize(p.take(name));
  }
  state.SetItemsProcessed(state.iterations() * kAhead);
}
BENCHMARK(BM_ReadAheadEightWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainLoaderLoop(benchmark::State& state) {
  Archive& a = archive();
  const rw_render::curated::CuratedTextures none;
  const std::vector<std::string> names = ahead_names();
  for (auto _ : state) {
    const SourceLookup lookup{none, a.vfs};
    for (const std::string& name : names) benchmark::DoNotOptimize(lookup.bytes(name));
  }
  state.SetItemsProcessed(state.iterations() * kAhead);
}
BENCHMARK(BM_PlainLoaderLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
