#include "rw/render/scene/models.hpp"

#include <cmath>

#include "rw/assets/bsi.hpp"
#include "rw/assets/msb.hpp"
#include "rw/assets/msh.hpp"
#include "rw/core/text.hpp"
#include "rw/render/scene/anim.hpp"
#include "rw/render/scene/error.hpp"

namespace rw_render::scene {

namespace {

using error::path_err;
using rw_core::ErrorKind;

constexpr std::array<float, 4> kGrey{0.8f, 0.8f, 0.8f, 1.0f};
constexpr std::array<float, 4> kPlaceholderGrey{0.7f, 0.7f, 0.7f, 1.0f};

// A material from a block too short to hold any field, with its name,
// texture and colour.
Material plain_material(std::optional<std::string> name, std::optional<std::size_t> texture,
                        const std::array<float, 4>& colour) {
  Material m = Material::from_block(std::move(name), texture, {});
  m.color = colour;
  return m;
}

float tiling_or_one(std::optional<float> t) { return t && std::isfinite(*t) && *t > 0.0f ? *t : 1.0f; }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

rw_core::Result<rw_assets::MsbDocument> load_msb(const std::filesystem::path& path) {
  auto doc = rw_assets::MsbDocument::load(path);
  if (!doc) return path_err(ErrorKind::Parse, path, doc.error());
  const std::vector<std::string> problems = doc->validate();
  if (!problems.empty()) return path_err(ErrorKind::Schema, path, joined(problems, "; "));
  return std::move(*doc);
}

std::vector<TextureData> textures_of(TextureSet& set) { return std::move(set.textures); }

rw_core::Result<Model> msb_model(const MeshSource& source, const std::optional<std::filesystem::path>& root) {
  RW_TRY_ASSIGN(auto doc, load_msb(source.path));
  const std::string stem = file_stem(source.path);
  Mesh mesh = Mesh::from_msb(stem, doc, nullptr, anim::Skeleton{}).first;
  RW_TRY_ASSIGN(auto materials, msb_materials(doc.submeshes, stem, source.texture, root));
  return Model{std::move(mesh), std::move(materials.first), textures_of(materials.second)};
}

bool named(const rw_assets::MshTextureMap& map, std::string_view name) {
  return rw_core::ascii_lower(map.slot) == name;
}

rw_core::Result<std::optional<std::size_t>> resolve_map(TextureSet& set, const std::optional<std::filesystem::path>& root,
                                                        const rw_assets::MshTextureMap* map) {
  if (!root || map == nullptr || !map->bitmap || map->bitmap->empty()) return std::optional<std::size_t>{};
  return set.resolve(*root, *map->bitmap);
}

rw_core::Result<Model> msh_model(const MeshSource& source, const std::optional<std::filesystem::path>& root) {
  auto doc = rw_assets::MshDocument::load(source.path);
  if (!doc) return path_err(ErrorKind::Parse, source.path, doc.error());
  const std::string stem = file_stem(source.path);
  Mesh mesh = Mesh::from_msh(stem, *doc);
  TextureSet set;
  std::vector<Material> materials;
  for (const rw_assets::MshMaterial& mm : doc->materials()) {
    const auto& maps = mm.maps;
    // The diffuse map: the first "map_diffuse", else the first map. The
    // second: the first other "map_bump", else the first map when it is
    // not the diffuse one, else the second.
    std::size_t diffuse = 0;
    for (std::size_t i = 0; i < maps.size(); ++i)
      if (named(maps[i], "map_diffuse")) {
        diffuse = i;
        break;
      }
    std::optional<std::size_t> second;
    for (std::size_t i = 0; i < maps.size(); ++i)
      if (i != diffuse && named(maps[i], "map_bump")) {
        second = i;
        break;
      }
    if (!second) {
      if (diffuse != 0) {
        second = 0;
      } else if (maps.size() >= 2) {
        second = 1;
      }
    }
    const rw_assets::MshTextureMap* d = maps.empty() ? nullptr : &maps[diffuse];
    const rw_assets::MshTextureMap* s = second ? &maps[*second] : nullptr;
    RW_TRY_ASSIGN(auto texture, resolve_map(set, root, d));
    RW_TRY_ASSIGN(auto second_texture, resolve_map(set, root, s));
    Material m = plain_material(mm.name, texture, kGrey);
    m.second_texture = second_texture;
    const float t1 = d != nullptr ? tiling_or_one(d->tiling_u) : 1.0f;
    const float t2 = s != nullptr ? tiling_or_one(s->tiling_u) : 1.0f;
    m.uv_scale = {t1, t1};
    m.second_uv_scale = {t2, t2};
    std::optional<std::string_view> texture_name;
    if (d != nullptr && d->bitmap) texture_name = *d->bitmap;
    m.classify(0, stem, texture_name);
    materials.push_back(std::move(m));
  }
  if (materials.empty()) materials.push_back(plain_material(stem, std::nullopt, kGrey));
  return Model{std::move(mesh), std::move(materials), textures_of(set)};
}

std::uint64_t weighted_vertices(const Mesh& mesh) {
  if (!mesh.skin) return 0;
  std::uint64_t n = 0;
  for (const anim::SkinVertex& v : *mesh.skin)
    if (v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3] > 1e-6f) ++n;
  return n;
}

}  // namespace

std::string reasons::clip_does_not_fit(std::size_t tracks, std::size_t bones) {
  return rw_core::cat("the .bob has ", tracks, " tracks but the .bor has ", bones,
                      " bones, so track i has no bone i; the figure is drawn unskinned");
}

Model placeholder_model() {
  return Model{Mesh::unit_cube("placeholder"), {plain_material("placeholder", std::nullopt, kPlaceholderGrey)}, {}};
}

rw_core::Result<std::pair<std::vector<Material>, TextureSet>> msb_materials(
    const std::vector<rw_assets::SubMesh>& submeshes, std::string_view stem,
    const std::optional<std::filesystem::path>& texture, const std::optional<std::filesystem::path>& root) {
  return figure_textures(submeshes, stem, texture, root, kGrey);
}

rw_core::Result<Model> object_model(const MeshSource& source,
                                    const std::optional<std::filesystem::path>& texture_root) {
  const std::string extension = source.path.has_extension()
                                    ? rw_core::ascii_lower(source.path.extension().string().substr(1))
                                    : std::string();
  if (extension == "msb") return msb_model(source, texture_root);
  if (extension == "msh") return msh_model(source, texture_root);
  return path_err(ErrorKind::Unsupported, source.path,
                  rw_core::cat("mesh extension '", extension, "' is not .msb or .msh"));
}

rw_core::Result<FigureModel> figure_model(const FigureAssets& figure,
                                          const std::optional<std::filesystem::path>& texture_root, std::uint64_t tick,
                                          std::uint32_t ticks_per_second) {
  RW_TRY_ASSIGN(auto doc, load_msb(figure.mesh));
  const std::string stem = file_stem(figure.mesh);

  std::optional<anim::Skeleton> skeleton;
  if (figure.skeleton) {
    RW_TRY_ASSIGN(skeleton, anim::Skeleton::load(*figure.skeleton));
  }
  FigureModel out;
  Mesh mesh;
  bool skinned = false;
  if (skeleton && figure.skin) {
    auto bsi = rw_assets::BsiDocument::load(*figure.skin);
    if (!bsi) return path_err(ErrorKind::Parse, *figure.skin, bsi.error());
    auto binding = anim::SkinBinding::from_bsi(*bsi, doc.submeshes.size());
    if (!binding) {
      out.reason = binding.error().display();
      mesh = Mesh::from_msb(stem, doc, nullptr, *skeleton).first;
    } else {
      auto [built, note] = Mesh::from_msb(stem, doc, &*binding, *skeleton);
      mesh = std::move(built);
      skinned = !note;
      out.reason = std::move(note);
    }
  } else {
    mesh = Mesh::from_msb(stem, doc, nullptr, anim::Skeleton{}).first;
  }
  out.skinned_vertices = weighted_vertices(mesh);

  if (skinned) {
    if (!figure.animation) {
      out.reason = std::string(reasons::kNoClip);
      skinned = false;
    } else {
      RW_TRY_ASSIGN(auto clip, anim::Animation::load(*figure.animation));
      const anim::AnimationBinding fit(clip.tracks->size(), skeleton->bones.size());
      if (!fit.ok) {
        out.reason = reasons::clip_does_not_fit(fit.tracks, fit.bones);
        skinned = false;
      } else {
        const float seconds = static_cast<float>(tick) / static_cast<float>(ticks_per_second);
        mesh = Mesh::deform(mesh, clip.pose_at(clip.looped_time(seconds)), *skeleton);
      }
    }
  } else if (!out.reason) {
    out.reason = std::string(reasons::kBindingIncomplete);
  }
  out.skinned = skinned;

  RW_TRY_ASSIGN(auto textures, figure_textures(doc.submeshes, stem, figure.texture, texture_root, kFigureColour));
  out.model = Model{std::move(mesh), std::move(textures.first), textures_of(textures.second)};
  return out;
}

}  // namespace rw_render::scene
