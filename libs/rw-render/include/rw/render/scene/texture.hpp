// Textures of a scene: a name, a size, CPU pixels shared between copies (RGBA8
// bytes, or a GPU block image with its mip levels) and, once known, the
// verdicts on its alpha that decide how materials using it are drawn. Pixels
// can be released after upload while size and verdicts stay, and referenced
// weakly by caches. A texture set gathers the textures of one model, loading
// each file once, and finds a material's texture file under a folder tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/render/scene/material.hpp"

namespace rw_image {
struct BlockImage;
struct DecodedImage;
struct PixelFormat;
struct AlphaFlags;
}  // namespace rw_image

namespace rw_assets {
struct SubMesh;
}

namespace rw_render::scene {

using Bytes = std::vector<std::uint8_t>;
// RGBA8 bytes held by shared handle.
using SharedBytes = std::shared_ptr<const Bytes>;

// The CPU pixels of a texture, shared by every copy of it (the counts are
// atomic, so copies may live on several threads).
class TexturePixels {
 public:
  // Rgba pixels that own these bytes.
  static TexturePixels rgba(Bytes bytes);
  static TexturePixels blocks(std::shared_ptr<const rw_image::BlockImage> image);

  bool is_rgba() const { return v_.index() == 0; }
  // The RGBA8 handle (never null), or null for block pixels.
  const SharedBytes* rgba_bytes() const { return std::get_if<0>(&v_); }
  // The block image (never null), or null for RGBA pixels.
  const std::shared_ptr<const rw_image::BlockImage>* block_image() const { return std::get_if<1>(&v_); }
  // Whether nothing is held: no RGBA byte, or a block image without levels.
  bool empty() const;

 private:
  friend class WeakTexture;
  using Variant = std::variant<SharedBytes, std::shared_ptr<const rw_image::BlockImage>>;
  explicit TexturePixels(Variant v) : v_(std::move(v)) {}
  Variant v_;
};

struct TextureData;

// The alpha verdicts of a texture.
struct TexelVerdicts {
  bool opaque = false;              // every texel has alpha 255 (also with no texels)
  bool blended = false;             // none has 255 and some lie between: a purely translucent sheet
  bool cut_out = false;             // some 0, some 255, none between
  bool ground_decal_sheet = false;  // a soft, mostly covered, darkish ground picture
  bool black_sheet = false;         // painted on black, drawn additively

  // Stored opaque and blended flags are kept; cut_out is derived anew; the
  // sheet flags come from the sheet tests.
  static TexelVerdicts from_texels(const TextureData& texture);

  bool operator==(const TexelVerdicts&) const = default;
};

class WeakTexture;

struct TextureData {
  TexturePixels pixels = TexturePixels::rgba({});
  std::string name;  // a file name, a stem or a key of its creator
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<TexelVerdicts> verdicts;  // absent until computed or supplied

  // Block pixels, sized by the image's first mip level; a schema error for an
  // image without levels.
  static rw_core::Result<TextureData> from_blocks(std::string name, rw_image::BlockImage image);
  // RGBA pixels; a schema error unless the bytes are exactly width × height × 4.
  static rw_core::Result<TextureData> from_decoded(std::string name, rw_image::DecodedImage image);
  // A texture whose pixels are streamed to the GPU later: no CPU pixels, and
  // verdicts from the alpha summary. None for a zero width or height.
  static std::optional<TextureData> streamed_with_alpha(std::string name, std::uint32_t width, std::uint32_t height,
                                                        const rw_image::PixelFormat& format,
                                                        const rw_image::AlphaFlags& alpha);
  // A picture file decoded to RGBA pixels, named by its file name; io and parse
  // errors name the path.
  static rw_core::Result<TextureData> load(const std::filesystem::path& path);

  // The RGBA8 bytes: the stored ones (shared, not copied), or mip level 0 of
  // block pixels decoded; a parse error when decoding fails.
  rw_core::Result<SharedBytes> texels() const;
  // The byte size of the CPU pixels.
  std::uint64_t bytes() const;
  // Drops the CPU pixels (computing the verdicts first when they are absent)
  // and gives the bytes released; "facehead:" textures keep theirs. Copies and
  // caches that still hold the old pixels keep them alive.
  std::uint64_t release_pixels();
  // Whether materials using it must blend: the stored verdict, the alpha
  // summary of block pixels, or a scan of the texels that stops at the first
  // fully opaque one.
  bool blended() const;

  WeakTexture downgrade() const;
};

// A texture that holds its pixels weakly: name, size, verdicts and the kind
// of its pixels.
class WeakTexture {
 public:
  // The texture again while some TextureData still holds its pixels.
  std::optional<TextureData> upgrade() const;

  const std::string& name() const { return name_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  const std::optional<TexelVerdicts>& verdicts() const { return verdicts_; }
  bool is_rgba() const { return pixels_.index() == 0; }

 private:
  friend struct TextureData;
  std::variant<std::weak_ptr<const Bytes>, std::weak_ptr<const rw_image::BlockImage>> pixels_;
  std::string name_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::optional<TexelVerdicts> verdicts_;
};

// The textures one model's materials refer to; entry i of `textures` came
// from entry i of `paths`.
struct TextureSet {
  std::vector<TextureData> textures;
  std::vector<std::filesystem::path> paths;

  // The index of the file's texture, loading it when no equal path (compared
  // by components, so repeated separators and "." parts do not matter) is
  // there yet. A load failure leaves the set unchanged.
  rw_core::Result<std::size_t> add_file(const std::filesystem::path& path);

  // Finds a texture stem under a folder tree the way the game does: the plain
  // stem (".dds" or ".tga") wherever the walk meets it, else the highest
  // mip-level variant (STEM_lN, the first visited on a tie); file names
  // compared without regard to ASCII case. The walk goes depth first, at
  // most 8 levels deep and over at most 40,000 entries, and skips what it
  // cannot read and symbolic links. None when nothing matches.
  rw_core::Result<std::optional<std::size_t>> resolve(const std::filesystem::path& root, std::string_view stem);
};

// The materials of a figure's submeshes (one each, in order) with the texture
// set they index: textures resolved under `root` (the override path, when
// given, for every submesh's first texture), names, tilings, blend and depth
// write from the blocks, the given colour; then classified.
rw_core::Result<std::pair<std::vector<Material>, TextureSet>> figure_textures(
    const std::vector<rw_assets::SubMesh>& submeshes, std::string_view mesh_name,
    const std::optional<std::filesystem::path>& override_path, const std::optional<std::filesystem::path>& root,
    const std::array<float, 4>& color);

// The path's file name without its last extension, as text (invalid UTF-8
// replaced); the whole path when it has no file name.
std::string file_stem(const std::filesystem::path& path);

}  // namespace rw_render::scene
