// Texture preparation: colour bleeding from visible into hidden texels, the
// alpha-weighted and the plain mip chain builders, and the small cut-out
// operations of the texture tools. An RGBA image is RGBA8 texels row after
// row, top row first; its width and height are given separately. None of
// these operations fails: a byte count that does not match the size makes the
// in-place operations do nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace rw_render::texprep {

// One reduced level of a mip chain.
struct MipLevel {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const MipLevel&) const = default;
};

// The reduced levels (level 1 onward), never the source level.
using MipChain = std::vector<MipLevel>;

// Gives every texel whose alpha is below `threshold` the colour of nearby
// texels at or above it; alpha values never change. With `soft_edge`, partly
// transparent texels further than 2 texels from any alpha-0 texel are left
// alone, and a partly transparent texel keeps its own colour unless that is
// clearly brighter than its neighbours' mean.
void bleed_below(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height, std::uint8_t threshold,
                 bool soft_edge);

// Halves the picture while both sides are even and at least 2, weighting each
// colour by its alpha. Bytes past the end of `rgba` read as 0.
MipChain mip_chain(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
// The same halving with a rounded box filter on every channel.
MipChain mip_chain_plain(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

// At least 4 bytes, exactly width x height x 4, some texel transparent, some
// visible and at least 60 % of the visible texels fully opaque.
bool passes_cut_out_gate(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

// `bleed_below` with threshold 1 and no soft edge.
void bleed_cut_out_colour(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
// For a picture passing the cut-out gate: `bleed_below` with threshold 255.
void decontaminate_cut_out_edge(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
// For a picture passing the cut-out gate: `bleed_below` with threshold 255
// and the soft edge.
void bleed_soft_edge_colour(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
// Zeroes R, G and B of every texel with alpha 0 (a trailing partial texel is
// ignored).
void blacken_cut_out_colour(std::span<std::uint8_t> rgba);
// Alpha 128 and above becomes 255, below 128 becomes 0.
void binarize_cut_out_alpha(std::span<std::uint8_t> rgba);

// Whether a texture stem names a terrain level picture.
bool is_terrain_level(std::string_view stem);

}  // namespace rw_render::texprep
