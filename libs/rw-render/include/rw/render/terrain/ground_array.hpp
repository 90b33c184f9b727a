// Ground layer texture arrays: how a list of ground layers is packed into one
// GPU texture array (slice and first own mip level of every layer, the side,
// level count and block form of the array), the 256-entry ground table the
// terrain shader finds its layers through, and the neutral normal layer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_render::scene {
struct TextureData;
}

namespace rw_gpu {
class Queue;
class Texture;
}  // namespace rw_gpu

namespace rw_render::ground_array {

// The block form of an array; an array without one holds RGBA8 texels.
enum class Form : std::uint8_t { Dxt1, Dxt3, Dxt5, Bc4, Bc5, Bc7 };

// "DXT1", "DXT3", "DXT5", "BC4", "BC5", "BC7".
std::string_view form_name(Form form);
// The bytes of one 4 x 4 block: 8 for DXT1 and BC4, 16 otherwise.
std::uint32_t block_bytes(Form form);

// Where one input layer lies: its slice, and the array mip level at which its
// own top level lies (finer levels hold its mean colour).
struct Placement {
  std::uint32_t slice = 0;
  std::uint32_t first_level = 0;
  bool operator==(const Placement&) const = default;
};

// The placement plan of one array.
struct Stage {
  std::vector<Placement> placements;  // one per input layer, in input order
  std::optional<Form> form;           // none: RGBA8
  std::uint32_t size = 0;             // side of every slice's top level
  std::uint32_t levels = 0;           // mip levels of every slice
  std::uint32_t slices = 0;           // layers that hold a picture
  bool normal = false;                // the normal bundle (linear, not sRGB)

  // A colour array (base or second stage) for a device that does or does not
  // take BC textures and whose 2-D textures are at most `max_side` a side.
  static rw_core::Result<Stage> plan(std::span<const scene::TextureData> layers, bool compressible,
                                     std::uint32_t max_side);
  // The normal bundle: BC5 or RGBA8, at most 256 a side.
  static rw_core::Result<Stage> plan_normal(std::span<const scene::TextureData> layers, bool compressible,
                                            std::uint32_t max_side);
};

// Levels of a block chain: halve while both sides are even and their halves
// are at least 4 (a power-of-two side s >= 8 gives log2(s) - 1 levels).
std::uint32_t block_chain_levels(std::uint32_t width, std::uint32_t height);

// One ground table entry: base slice, second slice, base first level with the
// base flip in bit 7, second first level with the second flip in bit 7.
using TableEntry = std::array<std::uint8_t, 4>;
// Per layer: (base picture rows bottom first, second picture rows bottom first).
using Flip = std::pair<bool, bool>;

// Exactly 256 entries (a 16 x 16 picture); layers from 256 on have none,
// entries past the last layer are zero.
std::vector<TableEntry> table(const Stage& base, const Stage& second, std::span<const Flip> flips);

// Writes one layer into `slice` of a 2-D array texture: its own levels at the
// array levels matching their sides (levels larger than the array are
// skipped, never resampled) and its mean colour in every finer level above.
// The array's form, side and level count are read from the texture; layers
// are converted block by block into the array's DXT form where that is exact,
// else re-encoded as BC7. Fails before any upload, except when the mean
// colour cannot be found after the own levels went up.
rw_core::Status write_layer(rw_gpu::Queue& queue, const rw_gpu::Texture& array, std::uint32_t slice,
                            const scene::TextureData& layer);

// A 4 x 4 BC5 layer whose every texel reads (128, 128): no tilt.
scene::TextureData neutral_normal(std::string name);

// Whether colour arrays may take a block form: off only when
// EMBERLANE_GROUND_BC7 is exactly "0". Read once per process.
bool stage_form();

}  // namespace rw_render::ground_array
