// The UI's art loader: owns one source, finds textures by name among their
// candidate files, decodes and caches them (misses included), loads UI
// meshes, and serves skins their textures, with HD sheets put in place of the
// shipped ones where they are exact upscales.
//
// A loader is used by one thread at a time and may be moved between threads.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/ui/art/asset_source.hpp"
#include "rw/ui/util/string_map.hpp"

namespace rw_assets {
struct MsbDocument;
}

namespace rw_ui {

class Texture;
class SheetCache;

// Given a lower-case texture name, the KTX2 file of its HD sheet, or nothing.
// It may be moved to and called from other threads.
using HdReader = std::function<std::optional<Bytes>(std::string_view lower_name)>;

class AssetLoader {
 public:
  explicit AssetLoader(std::unique_ptr<AssetSource> source);
  template <class S>
    requires std::derived_from<S, AssetSource>
  explicit AssetLoader(S source) : AssetLoader(std::make_unique<S>(std::move(source))) {}

  AssetLoader(AssetLoader&&) noexcept;
  AssetLoader& operator=(AssetLoader&&) noexcept;
  ~AssetLoader();

  // Sets the HD sheet reader (an empty function: none); forgets the skin textures.
  AssetLoader with_hd_sheets(HdReader reader) &&;
  // Shares decoded skin textures with the other loaders of `cache`; forgets
  // the skin textures.
  AssetLoader with_sheet_cache(std::shared_ptr<SheetCache> cache) &&;

  // The texture of a name from its first candidate file that exists, or
  // nothing (also when that file does not decode).
  std::shared_ptr<const Texture> texture(std::string_view name);
  // "mesh/{name}" (".msb" added unless the name ends in it, in any case).
  rw_core::Result<rw_assets::MsbDocument> mesh(std::string_view name);
  // The 28 files a texture name may come from, in the order they are tried.
  static std::vector<std::string> texture_candidates(std::string_view name);

  // The texture a skin draws from: the HD sheet where one matches, else the
  // shipped texture; cached, and shared through the sheet cache if any.
  std::shared_ptr<const Texture> skin_texture(std::string_view name);
  // The uncached step behind `skin_texture`.
  std::shared_ptr<const Texture> load_skin(std::string_view name);

  const AssetSource& source() const { return *source_; }

 private:
  std::unique_ptr<AssetSource> source_;
  StringMap<std::shared_ptr<const Texture>> textures_;       // nullptr: a stored miss
  StringMap<std::shared_ptr<const Texture>> skin_textures_;  // nullptr: a stored miss
  HdReader hd_reader_;
  std::shared_ptr<SheetCache> sheet_cache_;
};

}  // namespace rw_ui
