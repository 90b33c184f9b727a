// The art store's texture lookup and black-sheet settling beside plain ways
// of doing the same:
// - Art::texture of 10,000 names already in the name cache (textures held
//   alive) against a std::map<std::string, TextureData> lookup of the same
//   names, each giving a copy of the texture;
// - BlackSheets::settle of 2,000 pending RGBA textures on all cores against
//   the same decisions on one thread (the ratio is the parallel gain).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "rw-io/tests/pak_fixture.hpp"
#include "rw/data/database.hpp"
#include "rw/image/ktx2.hpp"
#include "rw/io/file.hpp"
#include "rw/render/scene/art.hpp"
#include "rw/render/scene/black_sheets.hpp"
#include "rw/render/scene/scene.hpp"

namespace {

namespace fs = std::filesystem;
using rw_render::scene::TextureData;

constexpr int kNames = 10'000;
constexpr int kSheets = 2'000;

pak_fixture::Bytes text_bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A converted 4 × 4 copy: the first probe name of "texN.ktx2" is the name itself.
pak_fixture::Bytes small_ktx2(int seed) {
  rw_image::Ktx2Image image;
  image.width = 4;
  image.height = 4;
  image.levels.emplace_back(*image.format.level_bytes(4, 4), static_cast<std::uint8_t>(seed));
  return image.write(1).value();
}

// A store over one archive of kNames textures, each looked up once (and held)
// so that the name cache answers every later lookup.
struct CachedStore {
  fs::path dir;
  std::optional<rw_render::art::Art> art;
  std::vector<std::string> names;
  std::vector<TextureData> held;
  std::map<std::string, TextureData> plain;

  CachedStore() {
    std::string pattern = (fs::temp_directory_path() / "rw-render-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    std::vector<pak_fixture::Member> members;
    members.push_back({"script", "sql_item.lua", text_bytes("return {}")});
    members.push_back({"script", "sql_head.lua", text_bytes("return {}")});
    for (int i = 0; i < kNames; ++i) {
      const std::string name = "tex" + std::to_string(i) + ".ktx2";
      members.push_back({"texture", name, small_ktx2(i)});
      names.push_back(name);
    }
    if (!rw_io::write_file_atomic(dir / "rw1.pak", pak_fixture::build(members)).ok()) std::abort();
    rw_io::vfs::Vfs vfs;
    if (!vfs.add_pak("", dir / "rw1.pak").ok()) std::abort();
    auto made = rw_render::art::Art::from_vfs(std::move(vfs), rw_data::Database{});
    if (!made) std::abort();
    art.emplace(std::move(made).value());
    art->curated = {};
    for (const std::string& name : names) {
      auto texture = art->texture(name);
      if (!texture) std::abort();
      plain.emplace(name, *texture);
      held.push_back(std::move(*texture));
    }
  }
  ~CachedStore() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

CachedStore& cached_store() {
  static CachedStore s;
  return s;
}

void BM_TextureCacheHits(benchmark::State& state) {
  CachedStore& s = cached_store();
  for (auto _ : state) {
    for (const std::string& name : s.names) benchmark::DoNotOptimize(s.art->texture(name));
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_TextureCacheHits)->Unit(benchmark::kMillisecond);

void BM_PlainMapLookup(benchmark::State& state) {
  CachedStore& s = cached_store();
  for (auto _ : state) {
    for (const std::string& name : s.names) {
      const auto found = s.plain.find(name);
      benchmark::DoNotOptimize(found == s.plain.end() ? std::optional<TextureData>{} : std::optional(found->second));
    }
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_PlainMapLookup)->Unit(benchmark::kMillisecond);

// kSheets 64 × 64 RGBA textures without verdicts, every other one a black
// sheet (one hole, faint dark texels, the rest opaque), each asked about by
// one material while deferring.
struct PendingSheets {
  rw_render::scene::Scene scene;
  rw_render::black_sheet::BlackSheets sheets;

  PendingSheets() {
    for (int i = 0; i < kSheets; ++i) {
      std::vector<std::uint8_t> rgba;
      rgba.reserve(64 * 64 * 4);
      for (int t = 0; t < 64 * 64; ++t) {
        const bool faint = i % 2 == 0 && t > 0 && t <= 1500;
        const std::uint8_t a = t == 0 ? 0 : faint ? 10 : 255;
        const std::uint8_t c = faint ? 50 : static_cast<std::uint8_t>(i + t);
        rgba.insert(rgba.end(), {c, c, c, a});
      }
      TextureData texture;
      texture.name = "sheet" + std::to_string(i);
      texture.width = 64;
      texture.height = 64;
      texture.pixels = rw_render::scene::TexturePixels::rgba(std::move(rgba));
      scene.textures.push_back(std::move(texture));
    }
    scene.materials.resize(kSheets);
    sheets.deferring = true;
    for (std::size_t i = 0; i < kSheets; ++i) sheets.ask(scene, i, i);
  }
};

void settle_on(benchmark::State& state, std::size_t cores) {
  PendingSheets prototype;
  const auto none = [](std::string_view) { return std::optional<TextureData>{}; };
  for (auto _ : state) {
    state.PauseTiming();
    auto sheets = prototype.sheets;
    for (auto& material : prototype.scene.materials) material = {};
    state.ResumeTiming();
    sheets.settle(prototype.scene, none, cores);
    benchmark::DoNotOptimize(sheets.decided);
  }
  state.SetItemsProcessed(state.iterations() * kSheets);
  state.counters["cores"] = static_cast<double>(cores);
}

void BM_SettleAllCores(benchmark::State& state) { settle_on(state, rw_render::black_sheet::available_cores()); }
BENCHMARK(BM_SettleAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettleOneThread(benchmark::State& state) { settle_on(state, 1); }
BENCHMARK(BM_SettleOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
