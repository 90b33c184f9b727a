// The black-sheet decisions of one scene: which scene textures are painted on
// black, and the marking of the materials that use them. While a map's
// objects are added in bulk the questions are only collected; `settle` then
// answers them all at once, spread over the cores.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "rw/core/fatal.hpp"

namespace rw_render::scene {
struct Scene;
struct Material;
struct TextureData;
}  // namespace rw_render::scene
namespace rw_render::art {
class Art;
}

namespace rw_render::black_sheet {

// Applies `decide` to each item, in order, and gives the verdicts in item
// order. With more than one worker (the smaller of `cores` and the item
// count) the items are cut into consecutive chunks of items / workers
// (rounded up), each decided on its own scoped thread; a chunk whose worker
// throws answers false for each of its items. One worker or fewer decides on
// the calling thread. A thread that cannot start takes the crash path.
template <class Item, class Decide>
std::vector<bool> over_cores(const std::vector<Item>& items, Decide&& decide, std::size_t cores) {
  const std::size_t workers = std::min(cores, items.size());
  std::vector<bool> verdicts;
  verdicts.reserve(items.size());
  if (workers <= 1) {
    for (const Item& item : items) verdicts.push_back(decide(item));
    return verdicts;
  }
  const std::size_t chunk = (items.size() + workers - 1) / workers;
  std::vector<std::vector<bool>> parts((items.size() + chunk - 1) / chunk);
  std::vector<std::thread> threads;
  threads.reserve(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::size_t begin = p * chunk;
    const std::size_t end = std::min(items.size(), begin + chunk);
    auto work = [&items, &decide, &part = parts[p], begin, end] {
      try {
        std::vector<bool> out;
        out.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) out.push_back(decide(items[i]));
        part = std::move(out);
      } catch (...) {
        part.assign(end - begin, false);
      }
    };
    try {
      threads.emplace_back(std::move(work));
    } catch (...) {
      rw_core::fatal("a black-sheet worker thread could not be started");
    }
  }
  for (auto& t : threads) t.join();
  for (const auto& part : parts) verdicts.insert(verdicts.end(), part.begin(), part.end());
  return verdicts;
}

// The platform's parallelism, 1 when it cannot be told.
std::size_t available_cores();

template <class Item, class Decide>
std::vector<bool> over_cores(const std::vector<Item>& items, Decide&& decide) {
  return over_cores(items, std::forward<Decide>(decide), available_cores());
}

// Marks a material as a black sheet: blend mode 0 becomes 2 with the
// black-sheet mark; a material with a nonzero blend mode is left unchanged.
void mark_material(scene::Material& material);

// Not a ground-decal sheet and a black sheet (the sheet tests of the texture).
bool sheet_verdict(const scene::TextureData& texture);

struct BlackSheets {
  // Fetches a texture by name for settling (the art store's texture lookup);
  // none when it cannot be found.
  using Fetch = std::function<std::optional<scene::TextureData>(std::string_view name)>;

  std::vector<std::pair<std::size_t, std::size_t>> pending;  // (material, texture) in asking order
  std::map<std::size_t, bool> decided;                       // true: black sheet
  std::map<std::size_t, std::string> names;                  // first registered name per texture
  bool deferring = false;

  // Registers a scene texture's name unless one is registered already.
  void queue(std::size_t texture, std::string name);
  // Decides (or, while deferring and undecided, collects) whether the
  // material's texture is a black sheet, marking the material when it is.
  void ask(scene::Scene& scene, std::size_t material, std::size_t texture);
  // Answers every pending question, fetching the textures whose pixels are
  // gone from the scene by their registered names, and stops deferring.
  void settle(scene::Scene& scene, const Fetch& fetch, std::size_t cores = available_cores());
  // The same, fetching through the art store's texture lookup, over the
  // platform's cores.
  void settle(scene::Scene& scene, const art::Art& art);
};

}  // namespace rw_render::black_sheet
