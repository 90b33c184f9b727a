#include "rw/render/terrain/ground_array.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "rw/image/block.hpp"
#include "rw/render/scene/texture.hpp"

namespace rw_render::ground_array {

using rw_core::Error;
using rw_core::ErrorKind;
using scene::TextureData;

namespace {

Error schema(std::string message) { return Error(ErrorKind::Schema, std::move(message)); }

bool holds_picture(const TextureData& layer) { return !layer.pixels.empty(); }

// An RGBA layer of at least one texel whose texels are all equal.
bool is_flat(const TextureData& layer) {
  const auto* bytes = layer.pixels.rgba_bytes();
  if (bytes == nullptr) return false;
  const scene::Bytes& b = **bytes;
  if (b.size() < 4) return false;
  for (std::size_t i = 4; i + 4 <= b.size(); i += 4)
    if (std::memcmp(&b[i], &b[0], 4) != 0) return false;
  return true;
}

const rw_image::BlockImage* block_of(const TextureData& layer) {
  const auto* image = layer.pixels.block_image();
  return image ? image->get() : nullptr;
}

std::uint32_t log2_of(std::uint32_t v) { return v == 0 ? 0 : static_cast<std::uint32_t>(std::bit_width(v)) - 1; }

// The largest side among layers that hold a picture (0 when none does).
std::uint32_t top_side(std::span<const TextureData> layers) {
  std::uint32_t top = 0;
  for (const TextureData& layer : layers)
    if (holds_picture(layer)) top = std::max(top, layer.width);
  return top;
}

struct Shape {
  std::uint32_t size = 0;
  std::uint32_t levels = 0;
};

rw_core::Result<Shape> shape(std::span<const TextureData> layers, std::optional<Form> form, std::uint32_t max_side,
                             std::uint32_t cap, std::optional<std::uint32_t> second_cap) {
  if (layers.empty()) return schema("the terrain surface has no ground");
  for (const TextureData& layer : layers)
    if (layer.width != layer.height || !std::has_single_bit(layer.width))
      return schema("a ground layer is not a square power of two");
  const std::uint32_t top = top_side(layers);
  if (top == 0) return schema("the terrain surface has no ground");
  const std::uint32_t limit = std::max<std::uint32_t>(4, max_side);
  const std::uint32_t second = second_cap.value_or(UINT32_MAX);
  if (!form) {
    const std::uint32_t size = std::min({top, cap, limit, second});
    return Shape{size, log2_of(size) + 1};
  }
  const std::uint32_t size = std::min({top, limit, second});
  return Shape{size, block_chain_levels(size, size)};
}

std::vector<Placement> place(std::span<const TextureData> layers, std::uint32_t size, std::uint32_t& slices) {
  std::vector<Placement> out;
  out.reserve(layers.size());
  std::vector<std::pair<std::string_view, std::uint32_t>> names;
  std::uint32_t counter = 0;
  for (const TextureData& layer : layers) {
    Placement p;
    if (!is_flat(layer)) {
      const std::uint32_t own = log2_of(size);
      const std::uint32_t side = log2_of(layer.width);
      p.first_level = own > side ? own - side : 0;
    }
    const auto named = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first == layer.name; });
    if (holds_picture(layer)) {
      p.slice = counter++;
      if (named == names.end()) names.emplace_back(layer.name, p.slice);
    } else {
      p.slice = named == names.end() ? 0 : named->second;
    }
    out.push_back(p);
  }
  slices = counter;
  return out;
}

rw_core::Result<Stage> finish(std::span<const TextureData> layers, std::optional<Form> form, std::uint32_t max_side,
                              std::uint32_t cap, std::optional<std::uint32_t> second_cap, bool normal) {
  auto s = shape(layers, form, max_side, cap, second_cap);
  if (!s) return s.error();
  Stage stage;
  stage.form = form;
  stage.size = s->size;
  stage.levels = s->levels;
  stage.normal = normal;
  stage.placements = place(layers, stage.size, stage.slices);
  return stage;
}

}  // namespace

std::string_view form_name(Form form) {
  switch (form) {
    case Form::Dxt1: return "DXT1";
    case Form::Dxt3: return "DXT3";
    case Form::Dxt5: return "DXT5";
    case Form::Bc4: return "BC4";
    case Form::Bc5: return "BC5";
    case Form::Bc7: return "BC7";
  }
  return "BC7";
}

std::uint32_t block_bytes(Form form) { return form == Form::Dxt1 || form == Form::Bc4 ? 8 : 16; }

std::uint32_t block_chain_levels(std::uint32_t width, std::uint32_t height) {
  std::uint32_t levels = 1;
  while (width % 2 == 0 && height % 2 == 0 && width / 2 >= 4 && height / 2 >= 4) {
    width /= 2;
    height /= 2;
    ++levels;
  }
  return levels;
}

rw_core::Result<Stage> Stage::plan(std::span<const TextureData> layers, bool compressible, std::uint32_t max_side) {
  std::optional<Form> form;
  if (compressible && top_side(layers) >= 4 && stage_form()) {
    bool any_block = false;
    bool dxt3 = false;
    bool dxt5 = false;
    bool mixed = false;
    for (const TextureData& layer : layers) {
      if (!holds_picture(layer)) continue;
      if (const rw_image::BlockImage* image = block_of(layer)) {
        any_block = true;
        using Kind = rw_image::PixelFormat::Kind;
        switch (image->format.kind) {
          case Kind::Bc1: break;
          case Kind::Bc2: dxt3 = true; break;
          case Kind::Bc3: dxt5 = true; break;
          default: mixed = true; break;
        }
      } else if (!is_flat(layer)) {
        mixed = true;
      }
    }
    if (any_block) form = mixed ? Form::Bc7 : dxt5 ? Form::Dxt5 : dxt3 ? Form::Dxt3 : Form::Dxt1;
  }
  return finish(layers, form, max_side, 1024, std::nullopt, false);
}

rw_core::Result<Stage> Stage::plan_normal(std::span<const TextureData> layers, bool compressible,
                                          std::uint32_t max_side) {
  std::optional<Form> form;
  if (compressible && top_side(layers) >= 4) {
    const bool all_bc5 = std::all_of(layers.begin(), layers.end(), [](const TextureData& layer) {
      if (!holds_picture(layer)) return true;
      const rw_image::BlockImage* image = block_of(layer);
      return image != nullptr && image->format.kind == rw_image::PixelFormat::Kind::Bc5;
    });
    if (all_bc5) form = Form::Bc5;
  }
  return finish(layers, form, max_side, 256, 256, true);
}

std::vector<TableEntry> table(const Stage& base, const Stage& second, std::span<const Flip> flips) {
  std::vector<TableEntry> out(256, TableEntry{});
  const std::size_t count = std::min<std::size_t>({256, base.placements.size(), second.placements.size()});
  for (std::size_t i = 0; i < count; ++i) {
    const Flip flip = i < flips.size() ? flips[i] : Flip{false, false};
    const Placement& b = base.placements[i];
    const Placement& s = second.placements[i];
    out[i] = {static_cast<std::uint8_t>(std::min<std::uint32_t>(b.slice, 255)),
              static_cast<std::uint8_t>(std::min<std::uint32_t>(s.slice, 255)),
              static_cast<std::uint8_t>((b.first_level & 127u) | (flip.first ? 128u : 0u)),
              static_cast<std::uint8_t>((s.first_level & 127u) | (flip.second ? 128u : 0u))};
  }
  return out;
}

TextureData neutral_normal(std::string name) {
  rw_image::BlockImage image;
  image.format = rw_image::PixelFormat::bc5();
  image.width = 4;
  image.height = 4;
  image.levels.push_back({{128, 128, 0, 0, 0, 0, 0, 0, 128, 128, 0, 0, 0, 0, 0, 0}, 4, 4});
  TextureData layer;
  layer.name = std::move(name);
  layer.width = 4;
  layer.height = 4;
  layer.pixels = scene::TexturePixels::blocks(std::make_shared<const rw_image::BlockImage>(std::move(image)));
  return layer;
}

bool stage_form() {
  static const bool on = [] {
    const char* v = std::getenv("EMBERLANE_GROUND_BC7");
    return v == nullptr || std::string_view(v) != "0";
  }();
  return on;
}

}  // namespace rw_render::ground_array
