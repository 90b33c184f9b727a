// Making textures from bytes and blocks in hand, and their alpha verdicts.
#include <chrono>

#include "rw/image/block.hpp"
#include "rw/image/detect.hpp"
#include "rw/image/ktx2.hpp"
#include "rw/render/scene/art.hpp"
#include "rw/render/scene/texture_names.hpp"
#include "scene/art_tally.hpp"
#include "util/math.hpp"

namespace rw_render::art {

using tally::add_time;
using tally::add_to;
using tally::Clock;
using tally::from_key;
using tally::nanos_since;

namespace {

// A texture of a decoded picture (nothing when decoding failed), counted as
// a decoded load that began at start.
template <class Picture>
std::optional<scene::TextureData> counted_decoded(std::string_view name, Picture picture, Clock::time_point start,
                                                  TextureLoadStats& stats) {
  if (!picture) return std::nullopt;
  auto texture = scene::TextureData::from_decoded(std::string(name), std::move(*picture));
  if (!texture) return std::nullopt;
  add_to(stats.decoded_textures, stats.decoded_bytes, texture->bytes());
  add_time(stats.load_nanos, nanos_since(start));
  return std::move(*texture);
}

}  // namespace

std::optional<scene::TextureData> Art::texture_from_bytes(std::string_view name,
                                                          const std::vector<std::uint8_t>& bytes) const {
  const auto start = Clock::now();
  if (rw_image::Ktx2Image::is_ktx2(bytes)) {
    auto blocks = curated::CuratedTextures::blocks_of(bytes);
    if (auto* image = std::get_if<rw_image::BlockImage>(&blocks))
      return curated_texture_from_blocks(name, std::move(*image));
    return std::nullopt;
  }
  auto parsed = rw_image::BlockImage::parse(bytes);
  if (!parsed || parsed->has_transparent || parsed->has_partial) return decoded_from_bytes(name, bytes);
  const std::uint64_t elapsed = nanos_since(start);
  auto texture = scene::TextureData::from_blocks(std::string(name), std::move(*parsed));
  if (!texture) return std::nullopt;
  add_to(load_stats.block_textures, load_stats.block_bytes, texture->bytes());
  add_time(load_stats.load_nanos, elapsed);
  return std::move(*texture);
}

std::optional<scene::TextureData> Art::curated_texture_from_blocks(std::string_view name,
                                                                   rw_image::BlockImage blocks) const {
  auto texture = scene::TextureData::from_blocks(std::string(name), std::move(blocks));
  if (!texture) return std::nullopt;
  attach_key_verdicts(*texture);
  add_to(load_stats.block_textures, load_stats.block_bytes, texture->bytes());
  load_stats.curated_textures = util::saturating_add(load_stats.curated_textures, std::uint32_t{1});
  return std::move(*texture);
}

std::optional<scene::TextureData> Art::decoded_from_bytes(std::string_view name,
                                                          const std::vector<std::uint8_t>& bytes) const {
  if (rw_image::Ktx2Image::is_ktx2(bytes)) {
    const auto blocks = curated::CuratedTextures::blocks_of(bytes);
    if (const auto* image = std::get_if<rw_image::BlockImage>(&blocks)) return decoded_from_blocks(name, *image);
    return std::nullopt;
  }
  const auto start = Clock::now();
  return counted_decoded(name, rw_image::decode(bytes), start, load_stats);
}

std::optional<scene::TextureData> Art::decoded_from_blocks(std::string_view name,
                                                           const rw_image::BlockImage& blocks) const {
  const auto start = Clock::now();
  return counted_decoded(name, blocks.decode_mip0(), start, load_stats);
}

void Art::attach_key_verdicts(scene::TextureData& texture) const {
  if (streaming || texture.verdicts) return;
  const auto source = source_bytes(texture.name);
  const auto* fetched = source.fetched();
  const auto* bytes = fetched ? fetched->as_bytes() : nullptr;
  if (bytes == nullptr) return;
  if (const auto key = rw_image::verdicts_of(*bytes)) texture.verdicts = with_black_sheet_rule(texture.name, from_key(*key));
}

std::optional<scene::TexelVerdicts> Art::decoded_verdicts(std::string_view name,
                                                          const std::vector<std::uint8_t>& bytes) const {
  if (rw_image::Ktx2Image::is_ktx2(bytes))
    if (const auto key = rw_image::verdicts_of(bytes)) return with_black_sheet_rule(name, from_key(*key));
  const auto texture = texture_from_bytes(name, bytes);
  if (!texture || texture->pixels.empty()) return std::nullopt;
  return with_black_sheet_rule(name, scene::TexelVerdicts::from_texels(*texture));
}

std::optional<scene::TexelVerdicts> Art::verdicts_of_file(std::string_view name) const {
  if (!has_separator(name)) {
    if (const auto path = curated.path_of(name)) {
      if (const auto key = curated.shape_key(name, false); key && key->verdicts) {
        curated::count_curated_load(path->is_hd);
        return with_black_sheet_rule(name, from_key(*key->verdicts));
      }
      const auto file = curated.read_file(path->path);
      if (const auto* bytes = std::get_if<curated::Bytes>(&file)) {
        if (std::holds_alternative<rw_image::BlockImage>(curated::CuratedTextures::blocks_of(*bytes))) {
          curated::count_curated_load(path->is_hd);
          return decoded_verdicts(name, *bytes);
        }
      }
    }
  }
  const auto source = SourceLookup{curated, *vfs}.bytes(name);
  if (const auto* fetched = source.fetched()) {
    if (const auto* bytes = fetched->as_bytes()) return decoded_verdicts(name, *bytes);
    auto written = rw_image::blocks_to_ktx2(*fetched->as_blocks(), 3);
    if (!written) return std::nullopt;
    return decoded_verdicts(name, *written);
  }
  // No source under the name: the shipped folder may hold it with a second
  // extension after its own.
  for (const char* extension : {"ktx2", "dds", "tga"}) {
    if (const auto bytes = read("texture/" + std::string(name) + "." + extension))
      return decoded_verdicts(name, *bytes);
  }
  return std::nullopt;
}

std::optional<std::optional<scene::TexelVerdicts>> Art::take_prefetched_verdicts(std::string_view name) const {
  if (!prefetched_verdicts) return std::nullopt;
  const std::lock_guard lock(prefetched_verdicts->mutex);
  const auto it = prefetched_verdicts->map.find(std::string(name));
  if (it == prefetched_verdicts->map.end()) return std::nullopt;
  auto value = it->second;
  prefetched_verdicts->map.erase(it);
  return value;
}

void Art::set_hd_textures(bool on) const {
  curated.set_hd_textures(on);
  forget_texture_names(figures);
}

bool Art::has_hd_texture_setting() const { return curated.hd_textures; }

void Art::forget_texture_names(const SharedFigureCache& cache) {
  auto held = cache->lock();
  if (held.poisoned()) return;
  held->figure_textures.clear();
  held->named_textures.clear();
  held->streamed_textures.clear();
}

const std::string* Art::landscape_texture(std::uint16_t island) const {
  const auto it = landscape_names.find(island);
  return it == landscape_names.end() ? nullptr : &it->second;
}

std::optional<scene::TextureData> Art::decoded_texture(std::string_view name) const {
  const std::string stem(texture_stem(name));
  if (auto hd = curated.load_hd_mip0(stem))
    if (auto texture = decoded_from_blocks(stem, *hd)) return texture;
  for (const auto& probe : texture_probe_names(name)) {
    const auto bytes = read(shipped_path(probe));
    if (!bytes) continue;
    if (auto texture = decoded_from_bytes(probe, *bytes)) return texture;
  }
  if (auto converted = curated.load_mip0(stem)) return decoded_from_blocks(stem, *converted);
  return std::nullopt;
}

std::optional<scene::TextureData> Art::decoded_texture_at(std::string_view path) const {
  const auto bytes = read(path);
  if (!bytes) return std::nullopt;
  const auto slash = path.rfind('/');
  return decoded_from_bytes(slash == std::string_view::npos ? path : path.substr(slash + 1), *bytes);
}

bool Art::has_normal_texture(std::string_view name) const { return curated.has_hd(normal_map_name(name)); }

std::optional<scene::TextureData> Art::normal_texture_blocks(std::string_view name) const {
  if (!has_normal_texture(name)) return std::nullopt;
  const std::string normal = normal_map_name(name);
  auto loaded = curated.load_hd(normal);
  if (!loaded) return std::nullopt;
  auto texture = scene::TextureData::from_blocks(normal, std::move(loaded->first));
  if (!texture) return std::nullopt;
  return std::move(*texture);
}

}  // namespace rw_render::art
