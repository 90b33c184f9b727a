// The art store's texture lookup by name: probe names through the weak name
// cache, the read-ahead, the curated copies and the shipped files, and the
// pixel-less streamed textures.
#include <cstdio>
#include <mutex>

#include "rw/core/text.hpp"
#include "rw/image/block.hpp"
#include "rw/image/detect.hpp"
#include "rw/image/ktx2.hpp"
#include "rw/render/scene/art.hpp"
#include "rw/render/scene/cutout.hpp"
#include "rw/render/scene/texture_names.hpp"
#include "scene/art_tally.hpp"

namespace rw_render::art {

namespace {

// The alpha coverage a converter's alpha class stands for.
rw_image::AlphaFlags coverage_of(rw_image::AlphaClass alpha) {
  switch (alpha.value) {
    case rw_image::AlphaClass::Cutout:
      return {.transparent = true, .opaque = true, .partial = false};
    case rw_image::AlphaClass::Translucent:
      return {.transparent = false, .opaque = true, .partial = true};
    case rw_image::AlphaClass::Sheet:
      return {.transparent = false, .opaque = false, .partial = true};
    case rw_image::AlphaClass::Opaque:
      break;
  }
  return {.transparent = false, .opaque = true, .partial = false};
}

// Opaque by its verdicts, or without verdicts by an alpha-free block image.
bool known_opaque(const scene::TextureData& texture) {
  if (texture.verdicts) return texture.verdicts->opaque;
  const auto* image = texture.pixels.block_image();
  return image != nullptr && !(*image)->has_transparent && !(*image)->has_partial;
}

// Holds a name's loading lock, when the shared cache could give one.
std::unique_lock<std::mutex> hold(const std::shared_ptr<std::mutex>& lock) {
  return lock ? std::unique_lock<std::mutex>(*lock) : std::unique_lock<std::mutex>();
}

std::optional<scene::TextureData> cached_named(const SharedFigureCache& figures, const std::string& name) {
  auto held = figures->lock();
  if (held.poisoned()) return std::nullopt;
  const auto it = held->named_textures.find(name);
  if (it == held->named_textures.end()) return std::nullopt;
  return it->second.upgrade();
}

// An entry of the streamed map (a stored miss is an entry holding none).
std::optional<std::optional<scene::TextureData>> cached_streamed(const SharedFigureCache& figures,
                                                                 const std::string& name) {
  auto held = figures->lock();
  if (held.poisoned()) return std::nullopt;
  const auto it = held->streamed_textures.find(name);
  if (it == held->streamed_textures.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<scene::TextureData> Art::texture(std::string_view name) const {
  std::optional<scene::TextureData> found;
  if (streaming) {
    found = streamed(name);
    for (const char* extension : {".ktx2", ".dds", ".tga"}) {
      if (found) break;
      found = streamed(rw_core::cat(texture_stem(name), extension));
    }
  }
  // Probe names are made one at a time: the first usually answers.
  const std::string_view stem = texture_stem(name);
  for (std::size_t i = 0; i < kProbeNames && !found; ++i) found = texture_named(texture_probe_name(stem, i));
  if (!found) return std::nullopt;

  // The cut-out edge tests need the shipped width of a texture drawn from an
  // HD copy that may have transparent edges.
  const std::string& own = found->name;
  if (curated.has_hd(own) && !cutout::shipped_width_known(own) && !known_opaque(*found)) {
    std::optional<std::uint32_t> width = curated.converted_width(own);
    if (!width) {
      for (const auto& probe : texture_probe_names(own)) {
        const auto bytes = read(shipped_path(probe));
        if (!bytes) continue;
        if (const auto shape = rw_image::probe_shape(*bytes)) {
          width = shape->width;
          break;
        }
      }
    }
    if (width) cutout::note_shipped_width(own, *width);
  }
  return found;
}

std::optional<scene::TextureData> Art::texture_named(std::string_view name) const {
  if (streaming) return texture_loaded(name);
  const std::string key(name);
  if (auto hit = cached_named(figures, key)) return hit;
  const auto lock = loading_lock(figures, key);
  const auto held = hold(lock);
  if (auto hit = cached_named(figures, key)) return hit;  // loaded meanwhile by another thread
  auto loaded = texture_loaded(name);
  if (loaded && !loaded->pixels.empty()) {
    auto cache = figures->lock();
    if (!cache.poisoned()) cache->named_textures.insert_or_assign(key, loaded->downgrade());
  }
  return loaded;
}

std::optional<scene::TextureData> Art::texture_loaded(std::string_view name) const {
  if (has_separator(name)) return texture_from_source(name);
  if (!streaming) {
    if (const auto& ahead = prefetched.get()) {
      if (auto outcome = ahead->take(name)) {
        if (const auto* failure = outcome->failure_text()) {
          std::fprintf(stderr, "curated: %.*s unusable (%s); reading the shipped texture\n",
                       static_cast<int>(name.size()), name.data(), failure->c_str());
          return texture_from_source(name);
        }
        auto& fetched = std::get<texture_source::Fetched>(outcome->value);
        if (const auto* bytes = fetched.as_bytes()) return texture_from_bytes(name, *bytes);
        return curated_texture_from_blocks(name, std::move(std::get<rw_image::BlockImage>(fetched.value)));
      }
    }
  }

  const auto start = tally::Clock::now();
  auto loaded = curated.load_with_verdicts(name);
  const std::uint64_t elapsed = tally::nanos_since(start);
  if (!loaded) return texture_from_source(name);
  auto made = scene::TextureData::from_blocks(std::string(name), std::move(loaded->image));
  if (!made) return texture_from_source(name);
  scene::TextureData texture = std::move(*made);
  if (!streaming && !texture.verdicts) {
    if (loaded->verdicts) {
      texture.verdicts = with_black_sheet_rule(name, tally::from_key(*loaded->verdicts));
    } else if (copy_of_black_sheet(name)) {
      auto verdicts = scene::TexelVerdicts::from_texels(texture);
      if (!verdicts.opaque && !verdicts.black_sheet) verdicts.black_sheet = true;
      texture.verdicts = verdicts;
    }
  }
  tally::add_to(load_stats.block_textures, load_stats.block_bytes, texture.bytes());
  load_stats.curated_textures = util::saturating_add(load_stats.curated_textures, std::uint32_t{1});
  tally::add_time(load_stats.load_nanos, elapsed);
  return texture;
}

std::optional<scene::TextureData> Art::texture_from_source(std::string_view name) const {
  if (streaming) {
    if (!has_separator(name)) {
      if (auto found = streamed(name)) return found;
    }
    const auto bytes = read(shipped_path(name));
    if (!bytes) return std::nullopt;
    const auto shape = rw_image::probe_shape(*bytes);
    if (!shape) return std::nullopt;
    auto texture = scene::TextureData::streamed_with_alpha(std::string(name), shape->width, shape->height, shape->format,
                                                           coverage_of(rw_image::AlphaClass::Opaque));
    if (texture) texture->verdicts = decoded_verdicts(name, *bytes);
    return texture;
  }
  // A path below the texture folder is read directly, never from the read-ahead.
  if (const auto& ahead = prefetched.get(); ahead && !has_separator(name)) {
    if (auto outcome = ahead->take(name)) {
      auto* fetched = std::get_if<texture_source::Fetched>(&outcome->value);
      if (fetched == nullptr) return std::nullopt;  // the read-ahead failed: no other source
      if (const auto* bytes = fetched->as_bytes()) return texture_from_bytes(name, *bytes);
      return curated_texture_from_blocks(name, std::move(std::get<rw_image::BlockImage>(fetched->value)));
    }
  }
  const auto bytes = read(shipped_path(name));
  if (!bytes) return std::nullopt;
  return texture_from_bytes(name, *bytes);
}

std::optional<scene::TextureData> Art::texture_with_pixels(std::string_view name) const {
  if (!streaming) return texture(name);
  for (const auto& probe : texture_probe_names(name)) {
    if (!has_separator(probe)) {
      if (const auto copy = curated.load_mip0(probe)) {
        if (auto picture = copy->decode_mip0()) {
          auto texture = scene::TextureData::from_decoded(probe, std::move(*picture));
          if (!texture) return std::nullopt;
          return std::move(*texture);
        }
      }
    }
    if (const auto bytes = read(shipped_path(probe))) {
      if (auto texture = decoded_from_bytes(probe, *bytes)) return texture;
    }
  }
  return std::nullopt;
}

std::optional<scene::TextureData> Art::normal_texture(std::string_view name) const {
  if (!has_normal_texture(name)) return std::nullopt;
  return texture(normal_map_name(name));
}

std::optional<scene::TextureData> Art::streamed(std::string_view name) const {
  if (!streaming || has_separator(name)) return std::nullopt;
  const std::string key(name);
  if (auto entry = cached_streamed(figures, key)) return std::move(*entry);
  const auto lock = loading_lock(figures, key);
  const auto held = hold(lock);
  if (auto entry = cached_streamed(figures, key)) return std::move(*entry);  // made meanwhile by another thread

  std::optional<curated::ShapeKey> shape;
  if (curated.hd_textures) shape = curated.shape_key(name, true);
  if (!shape) shape = curated.shape_key(name, false);

  std::optional<scene::TextureData> result;
  if (shape) {
    result = scene::TextureData::streamed_with_alpha(key, shape->width, shape->height, shape->format,
                                                     coverage_of(shape->alpha));
    if (result) {
      if (!shape->verdicts) {
        streamed_verdicts(*result);
      } else {
        (void)take_prefetched_verdicts(name);  // the converter's answer stands
        result->verdicts = with_black_sheet_rule(name, tally::from_key(*shape->verdicts));
      }
    }
  } else if (const auto bytes = read(shipped_path(name))) {
    if (const auto probed = rw_image::probe_shape(*bytes)) {
      result = scene::TextureData::streamed_with_alpha(key, probed->width, probed->height, probed->format,
                                                       coverage_of(rw_image::AlphaClass::Opaque));
      if (result) result->verdicts = decoded_verdicts(name, *bytes);
    }
  }

  auto cache = figures->lock();
  if (!cache.poisoned()) cache->streamed_textures.insert_or_assign(key, result);
  return result;
}

}  // namespace rw_render::art
