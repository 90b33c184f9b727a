// Texture lookup by name, mesh loading and the loader's caches.
#include "rw/ui/art/asset_loader.hpp"

#include "rw/assets/msb.hpp"
#include "rw/core/text.hpp"
#include "rw/image/detect.hpp"
#include "rw/ui/art/hd_sheets.hpp"
#include "rw/ui/art/texture.hpp"
#include "util/rows.hpp"

namespace rw_ui {

namespace {
constexpr int kHighestLevel = 12;
}  // namespace

AssetLoader::AssetLoader(std::unique_ptr<AssetSource> source) : source_(std::move(source)) {}
AssetLoader::AssetLoader(AssetLoader&&) noexcept = default;
AssetLoader& AssetLoader::operator=(AssetLoader&&) noexcept = default;
AssetLoader::~AssetLoader() = default;

AssetLoader AssetLoader::with_hd_sheets(HdReader reader) && {
  hd_reader_ = std::move(reader);
  skin_textures_.clear();
  return std::move(*this);
}

AssetLoader AssetLoader::with_sheet_cache(std::shared_ptr<SheetCache> cache) && {
  sheet_cache_ = std::move(cache);
  skin_textures_.clear();
  return std::move(*this);
}

std::vector<std::string> AssetLoader::texture_candidates(std::string_view name) {
  using rw_core::cat;
  std::vector<std::string> out;
  out.reserve(2 + 2 * (kHighestLevel + 1));
  out.push_back(cat("texture/", name, ".tga"));
  out.push_back(cat("texture/", name, ".dds"));
  for (int level = kHighestLevel; level >= 0; --level) {
    out.push_back(cat("texture/", name, "_l", level, ".tga"));
    out.push_back(cat("texture/", name, "_l", level, ".dds"));
  }
  return out;
}

std::shared_ptr<const Texture> AssetLoader::texture(std::string_view name) {
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
  std::shared_ptr<const Texture> result;
  for (const std::string& path : texture_candidates(name)) {
    std::optional<Bytes> bytes = source_->read(path);
    if (!bytes) continue;
    // The first file found decides, whether or not it decodes.
    if (auto image = rw_image::decode(*bytes); image.ok()) {
      if (auto texture = util::texture_of(std::move(image).value(), util::is_dds_path(path))) {
        result = std::make_shared<const Texture>(std::move(*texture));
      }
    }
    break;
  }
  textures_.emplace(std::string(name), result);
  return result;
}

rw_core::Result<rw_assets::MsbDocument> AssetLoader::mesh(std::string_view name) {
  const std::string file = rw_core::ascii_lower(name).ends_with(".msb") ? std::string(name) : rw_core::cat(name, ".msb");
  const std::string path = rw_core::cat("mesh/", file);
  std::optional<Bytes> bytes = source_->read(path);
  if (!bytes) return rw_core::Error(rw_core::ErrorKind::Io, rw_core::cat("ui mesh not found: ", path));
  return rw_assets::MsbDocument::parse(*bytes);
}

std::shared_ptr<const Texture> AssetLoader::skin_texture(std::string_view name) {
  if (auto it = skin_textures_.find(name); it != skin_textures_.end()) return it->second;
  std::shared_ptr<const Texture> result =
      sheet_cache_ ? sheet_cache_->get(name, [&] { return load_skin(name); }) : load_skin(name);
  skin_textures_.emplace(std::string(name), result);
  return result;
}

}  // namespace rw_ui
