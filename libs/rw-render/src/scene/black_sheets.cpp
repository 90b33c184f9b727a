#include "rw/render/scene/black_sheets.hpp"

#include "rw/render/scene/art.hpp"
#include "rw/render/scene/black_sheet.hpp"
#include "rw/render/scene/scene.hpp"

namespace rw_render::black_sheet {

std::size_t available_cores() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

void mark_material(scene::Material& material) {
  if (material.blend.value != 0) return;
  material.blend = scene::Blend{2};
  material.black_sheet = true;
}

bool sheet_verdict(const scene::TextureData& texture) {
  return !is_ground_decal_sheet(texture) && is_black_sheet(texture);
}

namespace {

void apply(scene::Scene& scene, std::size_t material, bool verdict) {
  if (verdict && material < scene.materials.size()) mark_material(scene.materials[material]);
}

// Whether a texture's texels (or its stored verdicts) are in the scene.
bool in_scene(const scene::Scene& scene, std::size_t texture) {
  if (texture >= scene.textures.size()) return false;
  const auto& t = scene.textures[texture];
  return !t.pixels.empty() || t.verdicts.has_value();
}

}  // namespace

void BlackSheets::queue(std::size_t texture, std::string name) { names.try_emplace(texture, std::move(name)); }

void BlackSheets::ask(scene::Scene& scene, std::size_t material, std::size_t texture) {
  if (const auto it = decided.find(texture); it != decided.end()) {
    apply(scene, material, it->second);
    return;
  }
  if (deferring) {
    pending.emplace_back(material, texture);
    return;
  }
  const bool verdict = texture < scene.textures.size() && sheet_verdict(scene.textures[texture]);
  decided[texture] = verdict;
  apply(scene, material, verdict);
}

void BlackSheets::settle(scene::Scene& scene, const Fetch& fetch, std::size_t cores) {
  // Fetch each missing texture once, in asking order.
  std::map<std::string, std::optional<scene::TextureData>, std::less<>> fetched;
  for (const auto& [material, texture] : pending) {
    if (decided.contains(texture) || in_scene(scene, texture)) continue;
    const auto name = names.find(texture);
    if (name == names.end() || fetched.contains(name->second)) continue;
    fetched.emplace(name->second, fetch(name->second));
  }
  deferring = false;

  std::vector<std::size_t> work;
  for (const auto& [material, texture] : pending)
    if (!decided.contains(texture)) work.push_back(texture);
  std::sort(work.begin(), work.end());
  work.erase(std::unique(work.begin(), work.end()), work.end());
  std::vector<std::size_t> from_scene;
  std::vector<std::size_t> named;
  for (const std::size_t texture : work) (in_scene(scene, texture) ? from_scene : named).push_back(texture);

  const scene::Scene& view = scene;
  const auto scene_verdicts = over_cores(
      from_scene,
      [&view](std::size_t texture) {
        return texture < view.textures.size() && sheet_verdict(view.textures[texture]);
      },
      cores);
  const auto named_verdicts = over_cores(
      named,
      [this, &fetched](std::size_t texture) {
        const auto name = names.find(texture);
        const auto found = fetched.find(name == names.end() ? std::string_view{} : std::string_view{name->second});
        return found != fetched.end() && found->second && sheet_verdict(*found->second);
      },
      cores);
  for (std::size_t i = 0; i < from_scene.size(); ++i) decided[from_scene[i]] = scene_verdicts[i];
  for (std::size_t i = 0; i < named.size(); ++i) decided[named[i]] = named_verdicts[i];
  names.clear();

  const auto questions = std::exchange(pending, {});
  for (const auto& [material, texture] : questions) apply(scene, material, decided[texture]);
}

void BlackSheets::settle(scene::Scene& scene, const art::Art& art) {
  settle(scene, [&art](std::string_view name) { return art.texture(name); });
}

}  // namespace rw_render::black_sheet
