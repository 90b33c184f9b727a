// Growth records: what a scene gained since a hand-over, sent instead of a
// whole copy, and the join of such a record onto the receiver's copy. Mesh
// and texture indices stay the same on both sides because both lists only
// grow and a record carries only their tails; everything else is small and
// sent whole.
#include <iterator>
#include <limits>

#include "rw/render/scene/scene.hpp"
#include "util/math.hpp"

namespace rw_render::scene {

Scene Scene::growth_since(std::size_t mesh_mark, std::size_t texture_mark) const {
  Scene g;
  if (mesh_mark < meshes.size()) g.meshes.assign(meshes.begin() + static_cast<std::ptrdiff_t>(mesh_mark), meshes.end());
  g.materials = materials;
  if (texture_mark < textures.size()) {
    g.textures.assign(textures.begin() + static_cast<std::ptrdiff_t>(texture_mark), textures.end());
  }
  g.nodes = nodes;
  g.camera = camera;
  g.stats = stats;
  g.notes = notes;
  g.terrain = terrain;
  g.environment = environment;
  g.tile_classes = tile_classes;
  g.adorn = adorn;
  g.lod_meshes = lod_meshes;
  g.draped_decals = draped_decals;
  g.hidden = hidden;
  g.snow_cover = snow_cover;
  g.climate = climate;
  g.tile_shares = tile_shares;
  g.weather_seed = weather_seed;
  g.light = light;
  g.growth_base = std::make_pair(mesh_mark, texture_mark);
  g.fresh_start = false;
  return g;
}

bool Scene::join_growth(Scene growth) {
  if (!growth.growth_base || growth.growth_base->first != meshes.size() ||
      growth.growth_base->second != textures.size()) {
    return false;
  }
  std::vector<MeshHandle> joined_meshes = std::move(meshes);
  joined_meshes.insert(joined_meshes.end(), std::make_move_iterator(growth.meshes.begin()),
                       std::make_move_iterator(growth.meshes.end()));
  std::vector<TextureData> joined_textures = std::move(textures);
  joined_textures.insert(joined_textures.end(), std::make_move_iterator(growth.textures.begin()),
                         std::make_move_iterator(growth.textures.end()));
  growth.meshes = std::move(joined_meshes);
  growth.textures = std::move(joined_textures);
  growth.growth_base.reset();
  *this = std::move(growth);
  return true;
}

std::uint64_t Scene::release_texture_pixels_upto(std::size_t count) {
  std::uint64_t released = 0;
  const std::size_t n = count < textures.size() ? count : textures.size();
  for (std::size_t i = 0; i < n; ++i) released = util::saturating_add(released, textures[i].release_pixels());
  return released;
}

}  // namespace rw_render::scene
