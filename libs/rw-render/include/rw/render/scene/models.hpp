// The models a map-file scene draws at its placements: a placeholder cube,
// one caller-named object mesh (a binary or text game mesh, with an optional
// single texture) and one caller-named figure (a binary mesh with optional
// skin, skeleton and clip files, posed on the CPU at the scene's tick).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/render/scene/material.hpp"
#include "rw/render/scene/mesh.hpp"
#include "rw/render/scene/texture.hpp"

namespace rw_assets {
struct SubMesh;
}

namespace rw_render::scene {

// A game mesh file (.msb or .msh, by extension) and, optionally, one texture
// file that every submesh of a binary mesh then uses.
struct MeshSource {
  std::filesystem::path path;
  std::optional<std::filesystem::path> texture;
};

// The files of one figure: its binary mesh and the optional skin (.bsi),
// skeleton (.bor), clip (.bob) and texture override.
struct FigureAssets {
  std::filesystem::path mesh;
  std::optional<std::filesystem::path> skin;
  std::optional<std::filesystem::path> skeleton;
  std::optional<std::filesystem::path> animation;
  std::optional<std::filesystem::path> texture;
};

// What Scene::add_model takes.
struct Model {
  Mesh mesh;
  std::vector<Material> materials;
  std::vector<TextureData> textures;
};

// A figure's model with what its nodes and the statistics need: whether it
// is drawn skinned, why not, and its weighted skin vertices before posing.
struct FigureModel {
  Model model;
  bool skinned = false;
  std::optional<std::string> reason;
  std::uint64_t skinned_vertices = 0;
};

// Why a figure is drawn unskinned.
namespace reasons {
inline constexpr std::string_view kBindingIncomplete = "the figure's .bsi/.bor binding is incomplete";
inline constexpr std::string_view kNoClip =
    "no .bob animation was named for this figure; the mesh is drawn unskinned";
// The scene builder's text for an unskinned figure whose model gives none.
inline constexpr std::string_view kNoAssets = "no .bob/.bor/.bsi asset set was named for this figure";
// The clip's track count and the skeleton's bone count.
std::string clip_does_not_fit(std::size_t tracks, std::size_t bones);
}  // namespace reasons

// The base colour of figure materials.
inline constexpr std::array<float, 4> kFigureColour{0.75f, 0.72f, 0.68f, 1.0f};

// The unit cube "placeholder" with one plain grey material and no texture.
Model placeholder_model();

// The materials of binary-mesh submeshes, one each, grey: the explicit
// texture when given, else the block's texture stem found under the root;
// second stage, tilings, blend mode and flags from the block; classified by
// the mesh stem and each block's own texture stem.
rw_core::Result<std::pair<std::vector<Material>, TextureSet>> msb_materials(
    const std::vector<rw_assets::SubMesh>& submeshes, std::string_view stem,
    const std::optional<std::filesystem::path>& texture, const std::optional<std::filesystem::path>& root);

// The object model of a mesh file, chosen by its extension (ASCII case
// ignored): an unsupported path error for anything but .msb and .msh, parse
// path errors for unreadable or malformed files, a schema path error listing
// a binary mesh's audit problems, and texture errors unchanged.
rw_core::Result<Model> object_model(const MeshSource& source, const std::optional<std::filesystem::path>& texture_root);

// The figure model, posed at tick / ticks_per_second seconds (looped over
// the clip). A binding that cannot be made, a missing file of the set or a
// clip that does not fit the skeleton leave it unskinned with its reason;
// unreadable or malformed files fail.
rw_core::Result<FigureModel> figure_model(const FigureAssets& figure,
                                          const std::optional<std::filesystem::path>& texture_root, std::uint64_t tick,
                                          std::uint32_t ticks_per_second);

}  // namespace rw_render::scene
