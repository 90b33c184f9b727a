#include "rw/render/scene/curated.hpp"

#include <cstring>
#include <iostream>
#include <mutex>

#include "rw/assets/gamedata_textures.hpp"
#include "rw/core/text.hpp"
#include "rw/image/detect.hpp"
#include "util/env.hpp"
#include "util/path.hpp"

namespace rw_render::curated {

namespace fs = std::filesystem;
namespace textures = rw_assets::curated_textures;
using rw_image::Ktx2Image;

std::atomic<std::uint64_t> CONVERTED_LOADS{0};
std::atomic<std::uint64_t> HD_LOADS{0};
std::atomic<std::uint64_t> RAW_LOADS{0};

void count_curated_load(bool is_hd) {
  (is_hd ? HD_LOADS : CONVERTED_LOADS).fetch_add(1, std::memory_order_relaxed);
}
std::uint64_t converted_loads() { return CONVERTED_LOADS.load(std::memory_order_relaxed); }
std::uint64_t hd_loads() { return HD_LOADS.load(std::memory_order_relaxed); }
std::uint64_t raw_loads() { return RAW_LOADS.load(std::memory_order_relaxed); }

namespace {

// A head holds the KTX2 header and the key/value data that the shape probe
// and the verdict reader need; 4096 bytes hold them for converter output.
constexpr std::size_t kHeadBytes = 4096;
constexpr std::size_t kKtx2HeaderBytes = 64;


std::uint32_t le32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

// The bytes hold the whole key/value data of a KTX2 header.
bool head_is_complete(const Bytes& bytes) {
  if (bytes.size() < kKtx2HeaderBytes || !Ktx2Image::is_ktx2(bytes)) return false;
  const std::uint64_t end = std::uint64_t{le32(bytes, 56)} + le32(bytes, 60);
  return end <= bytes.size();
}

const Bytes* bytes_of(const ReadResult& r) { return std::get_if<Bytes>(&r); }

}  // namespace

CuratedTextures CuratedTextures::from_environment() {
  if (util::env_present("EMBERLANE_NO_CURATED_TEXTURES")) return {};
  return at(rw_assets::gamedata::GamedataDir::resolve());
}

CuratedTextures CuratedTextures::at(std::optional<rw_assets::gamedata::GamedataDir> folder) {
  if (!folder) return {};
  static std::once_flag stale_warning;
  std::call_once(stale_warning, [&] {
    if (auto warning = textures::stale_report(folder->path()).warning()) {
      std::cerr << "WARNING: " << *warning << '\n';
    }
  });
  CuratedTextures index;
  index.sources = folder->sources();
  index.converted_stems = textures::stems_in_sources(index.sources, "textures");
  index.hd_stems = textures::stems_in_sources(index.sources, "textures_hd");
  index.gamedata = std::move(folder);
  return index;
}

bool CuratedTextures::has_hd(std::string_view name) const {
  return gamedata && hd_textures && hd_stems.contains(textures::texture_stem(name));
}

std::optional<CuratedPath> CuratedTextures::hd_path(const std::string& stem) const {
  if (!gamedata || !hd_textures || !hd_stems.contains(stem)) return std::nullopt;
  return CuratedPath{gamedata->hd_texture(stem), true};
}

std::optional<CuratedPath> CuratedTextures::path_of(std::string_view name) const {
  if (!gamedata) return std::nullopt;
  const std::string stem = textures::texture_stem(name);
  if (auto hd = hd_path(stem)) return hd;
  if (converted_stems.contains(stem)) return CuratedPath{gamedata->converted_texture(stem), false};
  return std::nullopt;
}

std::optional<std::string> CuratedTextures::layer_key(const fs::path& path) const {
  if (!gamedata) return std::nullopt;
  const auto base = util::path_components(gamedata->path());
  const auto parts = util::path_components(path);
  if (parts.size() < base.size() || !std::equal(base.begin(), base.end(), parts.begin())) return std::nullopt;
  std::string key;
  for (std::size_t i = base.size(); i < parts.size(); ++i) {
    if (!key.empty()) key += '/';
    key += util::path_text(parts[i]);
  }
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  return rw_core::ascii_lower(key);
}

ReadResult CuratedTextures::read_file(const fs::path& path) const {
  if (auto key = layer_key(path)) {
    if (key->starts_with("textures_hd/") && util::env_present("EMBERLANE_HD_LOG")) {
      std::cerr << "hd-read: " << *key << '\n';
    }
    if (auto bytes = sources.read(*key)) return std::move(*bytes);
  }
  auto read = util::read_file(path);
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read)) return std::move(*bytes);
  return std::get<std::error_code>(read).message();
}

ReadResult CuratedTextures::read_head(const fs::path& path) const {
  const auto key = layer_key(path);
  if (!key) return read_file(path);
  if (auto prefix = sources.read_prefix(*key, kHeadBytes); prefix && head_is_complete(*prefix)) {
    return std::move(*prefix);
  }
  return read_file(path);
}

std::optional<ShapeKey> CuratedTextures::shape_key(std::string_view name, bool hd_only) const {
  const auto chosen = hd_only ? hd_path(textures::texture_stem(name)) : path_of(name);
  if (!chosen) return std::nullopt;
  const auto head = read_head(chosen->path);
  const Bytes* bytes = bytes_of(head);
  if (!bytes) return std::nullopt;
  auto probed = rw_image::probe_ktx2_shape_alpha(*bytes);
  if (!probed) return std::nullopt;
  return ShapeKey{probed->format, probed->width, probed->height, probed->alpha, rw_image::verdicts_of(*bytes)};
}

std::optional<std::uint32_t> CuratedTextures::converted_width(std::string_view name) const {
  if (!gamedata) return std::nullopt;
  const std::string stem = textures::texture_stem(name);
  if (!converted_stems.contains(stem)) return std::nullopt;
  const auto head = read_head(gamedata->converted_texture(stem));
  const Bytes* bytes = bytes_of(head);
  if (!bytes) return std::nullopt;
  auto probed = rw_image::probe_ktx2_shape_alpha(*bytes);
  if (!probed) return std::nullopt;
  return probed->width;
}

std::optional<bool> CuratedTextures::converted_black_sheet(std::string_view name) const {
  if (!gamedata || converted_stems.empty()) return std::nullopt;
  const std::string stem = textures::texture_stem(name);
  if (!converted_stems.contains(stem)) return false;
  const auto head = read_head(gamedata->converted_texture(stem));
  const Bytes* bytes = bytes_of(head);
  if (!bytes) return std::nullopt;
  const auto verdicts = rw_image::verdicts_of(*bytes);
  return verdicts ? verdicts->black_sheet : false;
}

std::optional<LoadedWithVerdicts> CuratedTextures::load_with_verdicts(std::string_view name) const {
  const auto chosen = path_of(name);
  if (!chosen) return std::nullopt;
  const auto unusable = [&](const std::string& why) {
    std::cerr << "curated: " << util::path_text(chosen->path) << " unusable (" << why
              << "); reading the shipped texture\n";
  };
  auto read = read_file(chosen->path);
  if (auto* failure = std::get_if<std::string>(&read)) {
    unusable(*failure);
    return std::nullopt;
  }
  const Bytes& bytes = std::get<Bytes>(read);
  auto blocks = blocks_of(bytes);
  if (auto* failure = std::get_if<std::string>(&blocks)) {
    unusable(*failure);
    return std::nullopt;
  }
  LoadedWithVerdicts loaded{std::move(std::get<rw_image::BlockImage>(blocks)), chosen->is_hd,
                            rw_image::verdicts_of(bytes)};
  count_curated_load(chosen->is_hd);
  return loaded;
}

namespace {

// The block image of a chosen file, none on any failure.
std::optional<rw_image::BlockImage> load_quietly(const CuratedTextures& index, const std::optional<CuratedPath>& chosen,
                                                 BlocksResult (*parse)(const Bytes&)) {
  if (!chosen) return std::nullopt;
  auto read = index.read_file(chosen->path);
  const Bytes* bytes = bytes_of(read);
  if (!bytes) return std::nullopt;
  auto blocks = parse(*bytes);
  auto* image = std::get_if<rw_image::BlockImage>(&blocks);
  if (!image) return std::nullopt;
  count_curated_load(chosen->is_hd);
  return std::move(*image);
}

}  // namespace

std::optional<std::pair<rw_image::BlockImage, bool>> CuratedTextures::load_hd(std::string_view name) const {
  auto image = load_quietly(*this, hd_path(textures::texture_stem(name)), &CuratedTextures::blocks_of);
  if (!image) return std::nullopt;
  return std::pair{std::move(*image), true};
}

std::optional<rw_image::BlockImage> CuratedTextures::load_hd_mip0(std::string_view name) const {
  return load_quietly(*this, hd_path(textures::texture_stem(name)), &CuratedTextures::blocks_of_mip0);
}

std::optional<rw_image::BlockImage> CuratedTextures::load_mip0(std::string_view name) const {
  return load_quietly(*this, path_of(name), &CuratedTextures::blocks_of_mip0);
}

namespace {
BlocksResult into_blocks(rw_core::Result<Ktx2Image> parsed) {
  if (!parsed) return parsed.error().display();
  rw_image::BlockImage image = std::move(*parsed).into_block_image();
  if (image.levels.empty()) return std::string("no mip surface");
  return image;
}
}  // namespace

BlocksResult CuratedTextures::blocks_of(const Bytes& bytes) { return into_blocks(Ktx2Image::parse(bytes)); }
BlocksResult CuratedTextures::blocks_of_mip0(const Bytes& bytes) { return into_blocks(Ktx2Image::parse_mip0(bytes)); }

}  // namespace rw_render::curated
