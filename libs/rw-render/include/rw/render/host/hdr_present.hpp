// HDR presentation and GPU read-backs. `HdrPresent` maps a linear scene
// texture (scRGB units, 1.0 = 80 nits) onto the window surface, as extended
// linear values or PQ-encoded for an HDR10 surface: values up to paper white
// stay as they are and brighter ones roll off towards the display's peak.
// The read-backs copy a texture's first level to the CPU.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/gpu/gpu.hpp"
#include "rw/render/host/gpu.hpp"

namespace rw_render::gpu {

// The WGSL text: entries "vs_main" and "fs_main", the uniform `Params` with
// one vec4 `levels` (paper white and peak in scRGB units, 1 for PQ output).
std::string_view hdr_present_wgsl();

class HdrPresent {
 public:
  // For a surface of the format; `pq` when it expects PQ-encoded BT.2100.
  static HdrPresent create(const GpuContext& ctx, rw_gpu::TextureFormat format, bool pq);

  // The levels block for levels in nits: paper white / 80 (at least 0.01),
  // the peak / 80 (at least that), 1 for PQ, 0.
  static std::array<float, 4> levels_block(const HdrLevels& levels, bool pq);

  // The bind group of a scene texture view (2-D, unfilterable float) and
  // the levels buffer.
  rw_gpu::BindGroup bind_group(rw_gpu::Device& device, const rw_gpu::TextureView& scene) const;

  // Writes the levels and draws the scene through the bind group into the
  // target, which has the scene's size.
  void draw(rw_gpu::Device& device, rw_gpu::Queue& queue, const rw_gpu::TextureView& target,
            const rw_gpu::BindGroup& group, const HdrLevels& levels) const;

  rw_gpu::RenderPipeline pipeline;
  rw_gpu::BindGroupLayout layout;
  rw_gpu::Buffer levels;  // "rw-render HDR present levels", 16 bytes
  bool pq = false;
};

// Rows of a read-back: the packed row, the row as the copy pads it (a
// multiple of 256) and the buffer's size.
struct ReadbackLayout {
  std::uint32_t row_bytes = 0;
  std::uint32_t padded_row = 0;
  std::uint64_t buffer_bytes = 0;
};
rw_core::Result<ReadbackLayout> readback_layout(std::uint32_t width, std::uint32_t height,
                                                std::uint32_t bytes_per_texel);

// Mip 0 of the texture as rows packed without gaps, top row first; waits
// for the GPU.
rw_core::Result<std::vector<std::uint8_t>> read_texture_packed(rw_gpu::Device& device, rw_gpu::Queue& queue,
                                                               const rw_gpu::Texture& texture, std::uint32_t width,
                                                               std::uint32_t height, std::uint32_t bytes_per_texel);

// An Rgba16Float texture as 8-bit sRGB RGBA: each colour divided by
// max(white, 0.01) and encoded (NaN gives 0, +∞ 255); alpha is 255.
rw_core::Result<std::vector<std::uint8_t>> read_texture_rgba16f_sdr(rw_gpu::Device& device, rw_gpu::Queue& queue,
                                                                    const rw_gpu::Texture& texture,
                                                                    std::uint32_t width, std::uint32_t height,
                                                                    float white);
// The byte one linear value becomes.
std::uint8_t srgb_byte(float linear);
// A half-precision value, subnormals, infinities and NaN included.
float half_to_float(std::uint16_t bits);

}  // namespace rw_render::gpu
