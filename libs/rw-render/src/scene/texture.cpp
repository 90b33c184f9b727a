#include "rw/render/scene/texture.hpp"

#include <algorithm>
#include <cmath>

#include "rw/assets/gamedata_textures.hpp"
#include "rw/assets/msb.hpp"
#include "rw/core/text.hpp"
#include "rw/image/block.hpp"
#include "rw/image/detect.hpp"
#include "rw/render/scene/black_sheet.hpp"
#include "rw/render/scene/error.hpp"
#include "util/math.hpp"
#include "util/path.hpp"

namespace rw_render::scene {

namespace {

using rw_core::ErrorKind;
using rw_image::AlphaFlags;

// Which alpha classes the whole texels hold.
AlphaFlags scan_alpha(std::span<const std::uint8_t> rgba) {
  AlphaFlags f;
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    const std::uint8_t a = rgba[i];
    if (a == 0)
      f.transparent = true;
    else if (a == 255)
      f.opaque = true;
    else
      f.partial = true;
  }
  return f;
}

AlphaFlags alpha_of(const rw_image::BlockImage& image) {
  return {image.has_transparent, image.has_opaque, image.has_partial};
}

// The three alpha verdicts of an alpha summary; the sheet flags stay false.
TexelVerdicts verdicts_of(const AlphaFlags& f) {
  TexelVerdicts v;
  v.opaque = !f.transparent && !f.partial;
  v.blended = !f.opaque && f.partial;
  v.cut_out = f.transparent && f.opaque && !f.partial;
  return v;
}

// Block pixels that keep a picture's format, size and alpha summary but no
// level (a texture streamed later, or one whose pixels were released).
std::shared_ptr<const rw_image::BlockImage> image_without_levels(const rw_image::PixelFormat& format,
                                                                 std::uint32_t width, std::uint32_t height,
                                                                 const AlphaFlags& alpha) {
  auto image = std::make_shared<rw_image::BlockImage>();
  image->format = format;
  image->width = width;
  image->height = height;
  image->has_transparent = alpha.transparent;
  image->has_opaque = alpha.opaque;
  image->has_partial = alpha.partial;
  return image;
}

// w × h × 4 in decimal, exact even where it passes 64 bits.
std::string rgba_size_text(std::uint32_t w, std::uint32_t h) {
  __extension__ using u128 = unsigned __int128;
  u128 v = static_cast<u128>(std::uint64_t{w} * h) * 4;
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace

TexturePixels TexturePixels::rgba(Bytes bytes) {
  return TexturePixels(Variant(std::in_place_index<0>, std::make_shared<const Bytes>(std::move(bytes))));
}

TexturePixels TexturePixels::blocks(std::shared_ptr<const rw_image::BlockImage> image) {
  return TexturePixels(Variant(std::in_place_index<1>, std::move(image)));
}

bool TexturePixels::empty() const {
  if (const auto* bytes = rgba_bytes()) return (*bytes)->empty();
  return (*block_image())->levels.empty();
}

TexelVerdicts TexelVerdicts::from_texels(const TextureData& texture) {
  const AlphaFlags flags = texture.pixels.is_rgba() ? scan_alpha(**texture.pixels.rgba_bytes())
                                                    : alpha_of(**texture.pixels.block_image());
  TexelVerdicts v = verdicts_of(flags);
  if (texture.verdicts) {
    v.opaque = texture.verdicts->opaque;
    v.blended = texture.verdicts->blended;
  }
  v.ground_decal_sheet = black_sheet::is_ground_decal_sheet(texture);
  v.black_sheet = black_sheet::is_black_sheet(texture);
  return v;
}

rw_core::Result<TextureData> TextureData::from_blocks(std::string name, rw_image::BlockImage image) {
  if (image.levels.empty()) return error::err(ErrorKind::Schema, "the block image has no mip level");
  TextureData t;
  t.name = std::move(name);
  t.width = image.levels[0].width;
  t.height = image.levels[0].height;
  t.pixels = TexturePixels::blocks(std::make_shared<const rw_image::BlockImage>(std::move(image)));
  return t;
}

rw_core::Result<TextureData> TextureData::from_decoded(std::string name, rw_image::DecodedImage image) {
  const auto expected = util::checked_mul(std::uint64_t{image.width} * image.height, std::uint64_t{4});
  if (!expected || *expected != image.rgba.size())
    return error::err(ErrorKind::Schema,
                      rw_core::cat("decoded image ", image.width, "x", image.height, " has ", image.rgba.size(),
                                   " bytes, expected ", rgba_size_text(image.width, image.height)));
  TextureData t;
  t.name = std::move(name);
  t.width = image.width;
  t.height = image.height;
  t.pixels = TexturePixels::rgba(std::move(image.rgba));
  return t;
}

std::optional<TextureData> TextureData::streamed_with_alpha(std::string name, std::uint32_t width,
                                                            std::uint32_t height, const rw_image::PixelFormat& format,
                                                            const AlphaFlags& alpha) {
  if (width == 0 || height == 0) return std::nullopt;
  TextureData t;
  t.name = std::move(name);
  t.width = width;
  t.height = height;
  t.pixels = TexturePixels::blocks(image_without_levels(format, width, height, alpha));
  t.verdicts = verdicts_of(alpha);
  return t;
}

rw_core::Result<TextureData> TextureData::load(const std::filesystem::path& path) {
  auto read = util::read_file(path);
  if (const auto* failure = std::get_if<std::error_code>(&read)) return error::path_err(ErrorKind::Io, path, *failure);
  auto decoded = rw_image::decode(std::get<Bytes>(read));
  if (!decoded) return error::path_err(ErrorKind::Parse, path, decoded.error());
  return from_decoded(util::file_name_text(path).value_or(util::path_text(path)), std::move(*decoded));
}

rw_core::Result<SharedBytes> TextureData::texels() const {
  if (const auto* bytes = pixels.rgba_bytes()) return *bytes;
  auto decoded = (*pixels.block_image())->decode_mip0();
  if (!decoded)
    return error::err(ErrorKind::Parse, rw_core::cat("texture '", name, "': ", decoded.error().display()));
  return SharedBytes(std::make_shared<const Bytes>(std::move(decoded->rgba)));
}

std::uint64_t TextureData::bytes() const {
  if (const auto* rgba = pixels.rgba_bytes()) return (*rgba)->size();
  return (*pixels.block_image())->bytes();
}

std::uint64_t TextureData::release_pixels() {
  if (name.starts_with("facehead:")) return 0;
  if (!verdicts && !pixels.empty()) verdicts = TexelVerdicts::from_texels(*this);
  const std::uint64_t released = bytes();
  if (pixels.is_rgba()) {
    pixels = TexturePixels::rgba({});
  } else {
    const rw_image::BlockImage& old = **pixels.block_image();
    pixels = TexturePixels::blocks(image_without_levels(old.format, old.width, old.height, alpha_of(old)));
  }
  return released;
}

bool TextureData::blended() const {
  if (verdicts) return verdicts->blended;
  if (!pixels.is_rgba()) return verdicts_of(alpha_of(**pixels.block_image())).blended;
  const Bytes& rgba = **pixels.rgba_bytes();
  bool partial = false;
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] == 255) return false;
    if (rgba[i] != 0) partial = true;
  }
  return partial;
}

WeakTexture TextureData::downgrade() const {
  WeakTexture w;
  if (const auto* rgba = pixels.rgba_bytes())
    w.pixels_ = std::weak_ptr<const Bytes>(*rgba);
  else
    w.pixels_ = std::weak_ptr<const rw_image::BlockImage>(*pixels.block_image());
  w.name_ = name;
  w.width_ = width;
  w.height_ = height;
  w.verdicts_ = verdicts;
  return w;
}

std::optional<TextureData> WeakTexture::upgrade() const {
  TextureData t;
  if (const auto* rgba = std::get_if<0>(&pixels_)) {
    auto held = rgba->lock();
    if (!held) return std::nullopt;
    t.pixels = TexturePixels(TexturePixels::Variant(std::in_place_index<0>, std::move(held)));
  } else {
    auto held = std::get<1>(pixels_).lock();
    if (!held) return std::nullopt;
    t.pixels = TexturePixels::blocks(std::move(held));
  }
  t.name = name_;
  t.width = width_;
  t.height = height_;
  t.verdicts = verdicts_;
  return t;
}

rw_core::Result<std::size_t> TextureSet::add_file(const std::filesystem::path& path) {
  const auto parts = util::path_components(path);
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (util::path_components(paths[i]) == parts) return i;
  RW_TRY_ASSIGN(TextureData texture, TextureData::load(path));
  textures.push_back(std::move(texture));
  paths.push_back(path);
  return textures.size() - 1;
}

rw_core::Result<std::optional<std::size_t>> TextureSet::resolve(const std::filesystem::path& root,
                                                                 std::string_view stem) {
  constexpr std::size_t kMaxDepth = 8;
  constexpr std::size_t kMaxVisits = 40000;
  struct LevelNames {
    std::string dds;
    std::string tga;
    std::uint32_t level;
  };
  const std::string exact_dds = rw_core::ascii_lower(rw_core::cat(stem, ".dds"));
  const std::string exact_tga = rw_core::ascii_lower(rw_core::cat(stem, ".tga"));
  std::vector<LevelNames> levels;
  for (std::uint32_t level = 13; level-- > 0;) {
    const std::string base = rw_core::ascii_lower(rw_assets::texture::stem_with_mip_level(stem, level));
    levels.push_back({base + ".dds", base + ".tga", level});
  }

  std::optional<std::filesystem::path> exact;
  std::optional<std::pair<std::filesystem::path, std::uint32_t>> best;
  std::vector<std::pair<std::filesystem::path, std::size_t>> stack{{root, 0}};
  std::size_t visits = 0;
  bool stopped = false;
  while (!stack.empty() && !exact && !stopped) {
    auto [folder, depth] = std::move(stack.back());
    stack.pop_back();
    if (depth > kMaxDepth) continue;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (visits == kMaxVisits) {
        stopped = true;
        break;
      }
      ++visits;
      std::error_code type_ec;
      const auto status = it->symlink_status(type_ec);
      if (type_ec) continue;
      if (std::filesystem::is_directory(status)) {
        stack.emplace_back(it->path(), depth + 1);
        continue;
      }
      if (!std::filesystem::is_regular_file(status)) continue;
      const std::string name = rw_core::ascii_lower(util::path_text(it->path().filename()));
      if (name == exact_dds || name == exact_tga) {
        exact = it->path();
        break;
      }
      for (const LevelNames& l : levels) {
        if (name != l.dds && name != l.tga) continue;
        if (!best || best->second < l.level) best.emplace(it->path(), l.level);
        break;
      }
    }
  }
  const std::filesystem::path* chosen = exact ? &*exact : best ? &best->first : nullptr;
  if (chosen == nullptr) return std::optional<std::size_t>();
  RW_TRY_ASSIGN(std::size_t index, add_file(*chosen));
  return std::optional<std::size_t>(index);
}

rw_core::Result<std::pair<std::vector<Material>, TextureSet>> figure_textures(
    const std::vector<rw_assets::SubMesh>& submeshes, std::string_view mesh_name,
    const std::optional<std::filesystem::path>& override_path, const std::optional<std::filesystem::path>& root,
    const std::array<float, 4>& color) {
  TextureSet set;
  std::optional<std::size_t> override_index;
  if (override_path) {
    RW_TRY_ASSIGN(override_index, set.add_file(*override_path));
  }
  std::vector<Material> materials;
  materials.reserve(submeshes.size());
  for (const rw_assets::SubMesh& sub : submeshes) {
    const std::optional<std::string> texture_name = sub.material_texture_name();
    std::optional<std::size_t> texture = override_index;
    if (!texture && root && texture_name) {
      RW_TRY_ASSIGN(texture, set.resolve(*root, *texture_name));
    }
    std::optional<std::size_t> second;
    if (root)
      if (const auto second_name = sub.material_second_texture_name()) {
        RW_TRY_ASSIGN(second, set.resolve(*root, *second_name));
      }
    Material m = Material::from_block(sub.material_name(), texture, sub.material);
    m.second_texture = second;
    const auto tiling = [](std::optional<float> t) { return t && std::isfinite(*t) && *t > 0.0f ? *t : 1.0f; };
    const float t1 = tiling(sub.material_tiling_u());
    const float t2 = tiling(sub.material_second_tiling());
    m.uv_scale = {t1, t1};
    m.second_uv_scale = {t2, t2};
    m.color = color;
    m.self_illumination = {0, 0, 0};
    m.classify(0, mesh_name, texture_name);
    materials.push_back(std::move(m));
  }
  return std::make_pair(std::move(materials), std::move(set));
}

std::string file_stem(const std::filesystem::path& path) {
  const std::optional<std::string> name = util::file_name_text(path);
  if (!name) return util::path_text(path);
  const std::size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return *name;
  return name->substr(0, dot);
}

}  // namespace rw_render::scene
