#include "rw/render/terrain/ground_array.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "rw/gpu/gpu.hpp"
#include "rw/image/block.hpp"
#include "rw/render/scene/texture.hpp"
#include "rw/render/terrain/ground_bc7.hpp"
#include "rw/render/texprep/texprep.hpp"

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

// One level to upload: its bytes and its texel size.
struct Level {
  scene::Bytes bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::optional<Form> form_of(rw_gpu::TextureFormat format) {
  using F = rw_gpu::TextureFormat;
  switch (format) {
    case F::Bc1RgbaUnorm:
    case F::Bc1RgbaUnormSrgb: return Form::Dxt1;
    case F::Bc2RgbaUnorm:
    case F::Bc2RgbaUnormSrgb: return Form::Dxt3;
    case F::Bc3RgbaUnorm:
    case F::Bc3RgbaUnormSrgb: return Form::Dxt5;
    case F::Bc5RgUnorm: return Form::Bc5;
    case F::Bc7RgbaUnorm:
    case F::Bc7RgbaUnormSrgb: return Form::Bc7;
    default: return std::nullopt;
  }
}

std::string layer_prefix(const TextureData& layer) { return "ground layer '" + layer.name + "'"; }

rw_core::Result<scene::SharedBytes> layer_texels(const TextureData& layer) {
  auto texels = layer.texels();
  if (!texels) return schema(layer_prefix(layer) + ": " + texels.error().display());
  return texels;
}

// Every whole block of the levels converted one by one.
template <std::size_t In, typename Convert>
std::vector<Level> in_form(const std::vector<rw_image::BlockSurface>& levels, Convert convert) {
  std::vector<Level> out;
  for (const rw_image::BlockSurface& level : levels) {
    Level l{{}, level.width, level.height};
    const std::size_t blocks = level.bytes.size() / In;
    l.bytes.reserve(blocks * 16);
    for (std::size_t b = 0; b < blocks; ++b) {
      std::array<std::uint8_t, In> block;
      std::copy_n(level.bytes.begin() + static_cast<std::ptrdiff_t>(b * In), In, block.begin());
      const auto converted = convert(block);
      l.bytes.insert(l.bytes.end(), converted.begin(), converted.end());
    }
    out.push_back(std::move(l));
  }
  return out;
}

// The layer's texels as level 0 and its plain mip chain.
rw_core::Result<std::vector<Level>> layer_surfaces(const TextureData& layer) {
  auto texels = layer_texels(layer);
  if (!texels) return texels.error();
  std::vector<Level> out;
  out.push_back({**texels, layer.width, layer.height});
  for (texprep::MipLevel& m : texprep::mip_chain_plain(**texels, layer.width, layer.height))
    out.push_back({std::move(m.rgba), m.width, m.height});
  return out;
}

// The layer's own levels for a block array, or none for a flat RGBA layer.
rw_core::Result<std::vector<Level>> block_levels(const TextureData& layer, Form form) {
  if (const rw_image::BlockImage* image = block_of(layer)) {
    const std::uint32_t n = block_chain_levels(image->width, image->height);
    if (image->levels.size() >= n) {
      const std::vector<rw_image::BlockSurface> first(image->levels.begin(), image->levels.begin() + n);
      using Kind = rw_image::PixelFormat::Kind;
      const Kind kind = image->format.kind;
      const bool same = (form == Form::Dxt1 && kind == Kind::Bc1) || (form == Form::Dxt3 && kind == Kind::Bc2) ||
                        (form == Form::Dxt5 && kind == Kind::Bc3) || (form == Form::Bc4 && kind == Kind::Bc4) ||
                        (form == Form::Bc5 && kind == Kind::Bc5) || (form == Form::Bc7 && kind == Kind::Bc7);
      if (same) {
        std::vector<Level> out;
        for (const auto& l : first) out.push_back({l.bytes, l.width, l.height});
        return out;
      }
      if (kind == Kind::Bc1 && (form == Form::Dxt3 || form == Form::Dxt5)) {
        const bool explicit_alpha = form == Form::Dxt3;
        return in_form<8>(first, [&](const ground_bc7::Block8& b) { return ground_bc7::bc1_in_16(b, explicit_alpha); });
      }
      if (kind == Kind::Bc2 && form == Form::Dxt5)
        return in_form<16>(first, [](const ground_bc7::Block16& b) { return ground_bc7::bc2_in_bc3(b); });
    }
  }
  // Re-encoding.
  auto texels = layer_texels(layer);
  if (!texels) return texels.error();
  if (is_flat(layer)) return std::vector<Level>{};
  if (form != Form::Bc7) return schema(layer_prefix(layer) + " has no " + std::string(form_name(form)) + " form");
  auto image = ground_bc7::encode(**texels, layer.width, layer.height);
  if (!image)
    return schema(layer_prefix(layer) + " (" + std::to_string(layer.width) + "x" + std::to_string(layer.height) +
                  ") has no BC7 form");
  std::vector<Level> out;
  for (auto& l : image->levels) out.push_back({std::move(l.bytes), l.width, l.height});
  return out;
}

// The mean colour (RGBA8 word, red in the low byte) of the layer.
rw_core::Result<std::uint32_t> mean_colour(const TextureData& layer) {
  scene::SharedBytes texels;
  if (const rw_image::BlockImage* image = block_of(layer)) {
    const std::uint32_t n = block_chain_levels(image->width, image->height);
    const rw_image::BlockSurface& level = image->levels.size() > n - 1 ? image->levels[n - 1] : image->levels[0];
    rw_image::BlockImage one;
    one.format = image->format;
    one.width = level.width;
    one.height = level.height;
    one.levels.push_back(level);
    auto decoded = one.decode_mip0();
    if (!decoded) return schema(layer_prefix(layer) + ": " + decoded.error().display());
    texels = std::make_shared<const scene::Bytes>(std::move(decoded->rgba));
  } else {
    auto t = layer_texels(layer);
    if (!t) return t.error();
    texels = *t;
  }
  const scene::Bytes& b = *texels;
  const std::uint64_t k = std::max<std::uint64_t>(1, b.size() / 4);
  std::uint64_t sum[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i + 4 <= b.size(); i += 4)
    for (std::size_t c = 0; c < 4; ++c) sum[c] += b[i + c];
  std::uint32_t colour = 0;
  for (std::size_t c = 0; c < 4; ++c) colour |= static_cast<std::uint32_t>((sum[c] + k / 2) / k) << (8 * c);
  return colour;
}

// One block of the form holding the colour in every texel; four colour bytes
// for RGBA8.
scene::Bytes flat_block(std::optional<Form> form, std::uint32_t colour) {
  const std::uint8_t r = static_cast<std::uint8_t>(colour);
  const std::uint8_t g = static_cast<std::uint8_t>(colour >> 8);
  const std::uint8_t b = static_cast<std::uint8_t>(colour >> 16);
  const std::uint8_t a = static_cast<std::uint8_t>(colour >> 24);
  if (!form) return {r, g, b, a};
  const std::uint32_t r5 = (31u * r + 127) / 255;
  const std::uint32_t g6 = (63u * g + 127) / 255;
  const std::uint32_t b5 = (31u * b + 127) / 255;
  const std::uint16_t c565 = static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5);
  const scene::Bytes colour_block{static_cast<std::uint8_t>(c565), static_cast<std::uint8_t>(c565 >> 8),
                                  static_cast<std::uint8_t>(c565), static_cast<std::uint8_t>(c565 >> 8), 0, 0, 0, 0};
  scene::Bytes out;
  switch (*form) {
    case Form::Dxt1: return colour_block;
    case Form::Dxt3:
      out.assign(8, static_cast<std::uint8_t>((a >> 4) | ((a >> 4) << 4)));
      break;
    case Form::Dxt5: out = {a, a, 0, 0, 0, 0, 0, 0}; break;
    case Form::Bc4: return {r, r, 0, 0, 0, 0, 0, 0};
    case Form::Bc5: return {r, r, 0, 0, 0, 0, 0, 0, g, g, 0, 0, 0, 0, 0, 0};
    case Form::Bc7: {
      if (auto image = ground_bc7::flat(colour, 4); image && !image->levels.empty()) return image->levels[0].bytes;
      scene::Bytes picture;
      for (int i = 0; i < 16; ++i) picture.insert(picture.end(), {r, g, b, a});
      if (auto image = ground_bc7::encode(picture, 4, 4); image && !image->levels.empty() &&
                                                          image->levels[0].bytes.size() == 16)
        return image->levels[0].bytes;
      return scene::Bytes(16, 0);
    }
  }
  out.insert(out.end(), colour_block.begin(), colour_block.end());
  return out;
}

struct Target {
  rw_gpu::Queue* queue;
  const rw_gpu::Texture* array;
  std::optional<Form> form;
  std::uint32_t slice;
};

// Writes one level at array level `level`; short level bytes are padded with
// zeros to the size the copy reads.
void upload(const Target& t, std::uint32_t level, const scene::Bytes& bytes, std::uint32_t w, std::uint32_t h) {
  const std::uint32_t per_row = t.form ? ((w + 3) / 4) * block_bytes(*t.form) : 4 * w;
  const std::uint32_t rows = t.form ? (h + 3) / 4 : h;
  const std::size_t need = std::size_t{per_row} * rows;
  scene::Bytes padded;
  std::span<const std::uint8_t> data(bytes);
  if (bytes.size() < need) {
    padded = bytes;
    padded.resize(need, 0);
    data = padded;
  }
  rw_gpu::TexelCopyTextureInfo dst;
  dst.texture = *t.array;
  dst.mip_level = level;
  dst.origin = {0, 0, t.slice};
  rw_gpu::TexelCopyBufferLayout layout;
  layout.bytes_per_row = per_row;
  layout.rows_per_image = rows;
  t.queue->write_texture(dst, data.first(need), layout, {w, h, 1});
}

}  // namespace

rw_core::Status write_layer(rw_gpu::Queue& queue, const rw_gpu::Texture& array, std::uint32_t slice,
                            const TextureData& layer) {
  // A block layer without levels has nothing to write and no colour to fill with.
  if (const rw_image::BlockImage* image = block_of(layer); image != nullptr && image->levels.empty()) {
    return schema(layer_prefix(layer) + " has no level");
  }
  const rw_gpu::TextureDescriptor& desc = array.descriptor();
  const std::optional<Form> form = form_of(desc.format);
  const std::uint32_t side = std::max<std::uint32_t>(1, desc.size.width);
  const std::uint32_t levels = desc.mip_level_count;
  auto own = form ? block_levels(layer, *form) : layer_surfaces(layer);
  if (!own) return own.error();

  const Target target{&queue, &array, form, slice};
  std::uint32_t first = levels;
  for (const Level& level : *own) {
    const std::uint32_t w = std::max<std::uint32_t>(1, level.width);
    const std::uint32_t h = std::max<std::uint32_t>(1, level.height);
    if (w > side) continue;
    const std::uint32_t at = log2_of(side) - log2_of(w);
    if (at >= levels) continue;
    upload(target, at, level.bytes, w, h);
    first = std::min(first, at);
  }
  if (first == 0) return {};

  auto mean = mean_colour(layer);
  if (!mean) return mean.error();
  const scene::Bytes block = flat_block(form, *mean);
  for (std::uint32_t at = 0; at < first; ++at) {
    const std::uint32_t s = std::max<std::uint32_t>(1, side >> at);
    const std::size_t copies = form ? std::size_t{(s + 3) / 4} * ((s + 3) / 4) : std::size_t{s} * s;
    scene::Bytes bytes;
    bytes.reserve(copies * block.size());
    for (std::size_t i = 0; i < copies; ++i) bytes.insert(bytes.end(), block.begin(), block.end());
    upload(target, at, bytes, s, s);
  }
  return {};
}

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
