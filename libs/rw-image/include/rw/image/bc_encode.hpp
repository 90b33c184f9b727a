// CPU block encoding of the system's tools: BC4 and BC5 encoders, the BC7
// encoding driver with its two compressor profiles and the alpha repair of
// compressed levels, the texture class of a picture and the FNV-1a
// fingerprint. None of them fails: short buffers read as documented fills.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "rw/image/pixel.hpp"

namespace rw_image::bc_encode {

// The settings handed to a BC7 block compressor with every picture.
struct Bc7Profile {
  // Mode groups: 0 = modes 0/2, 1 = modes 1/3/7, 2 = modes 4/5, 3 = mode 6.
  std::array<bool, 4> mode_groups{true, true, true, true};
  std::array<std::uint32_t, 8> refine_iterations{2, 2, 2, 2, 2, 2, 2, 0};  // per mode 0..7
  bool skip_mode2 = true;
  std::uint32_t fast_skip_mode1 = 12;
  std::uint32_t fast_skip_mode3 = 8;
  std::uint32_t fast_skip_mode7 = 0;
  std::uint32_t rotation_first_channel = 0;  // modes 4 and 5
  std::uint32_t channel_refine_iterations = 2;
  std::uint32_t channels = 3;  // 3: alpha is ignored (decodes as 255); 4: RGBA
  bool operator==(const Bc7Profile&) const = default;
};

Bc7Profile opaque_profile();
Bc7Profile alpha_profile();

// A picture handed to a BC7 compressor: width and height are multiples of 4,
// `stride` is width * 4.
struct Bc7Surface {
  ByteView texels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
};

// Compresses a surface with a profile into (width/4) x (height/4) BC7 blocks.
using Bc7Compressor = std::function<Bytes(const Bc7Profile&, const Bc7Surface&)>;

enum class Class : std::uint8_t { Colour = 0, Grey = 1, Normal = 2 };
// "colour", "grey", "normal".
std::string_view class_name(Class c);

using Texels16 = std::array<std::array<std::uint8_t, 4>, 16>;

// One channel (0..3) of a level as BC4 blocks.
Bytes encode_bc4(ByteView texels, std::uint32_t width, std::uint32_t height, std::uint32_t channel);
// Red and green of a level as BC5 blocks (red's BC4 block first).
Bytes encode_bc5(ByteView texels, std::uint32_t width, std::uint32_t height);
std::array<std::uint8_t, 8> bc4_block(const std::array<std::uint8_t, 16>& values);

// A level as BC7 blocks: pads to multiples of 4 (missing texels opaque black),
// compresses with the opaque or the alpha profile and, with `alpha`, repairs
// the blocks whose alpha class the compressor flipped.
Bytes encode_bc7(ByteView texels, std::uint32_t width, std::uint32_t height, bool alpha, const Bc7Compressor& compress);

// Re-encodes as mode 5 every whole block in which a hidden source texel (alpha
// 0) decodes visible (5 or more) or a visible one decodes at 4 or less;
// returns the number of blocks replaced.
std::size_t repair_level(ByteView texels, std::uint32_t width, std::uint32_t height, std::span<std::uint8_t> blocks,
                         ByteView decoded);
std::array<std::uint8_t, 16> mode5_block(const Texels16& texels);

Class classify(std::string_view name, ByteView texels);
std::uint64_t fnv1a64(ByteView bytes);

}  // namespace rw_image::bc_encode
