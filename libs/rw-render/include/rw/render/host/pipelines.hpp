// Building the material pipelines: one render pipeline per variant key
// (blend, depth write, back-face culling, fade, alpha-to-coverage
// threshold), built in chunks on several threads and answered in key order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rw/gpu/gpu.hpp"

namespace rw_render::gpu {

struct PipelineKey {
  std::uint8_t blend = 0;  // the material's blend, 0..9
  bool depth_write = true;
  bool cull = false;  // clockwise front faces, back faces culled
  bool fade = false;  // blends by source alpha whatever the blend
  double a2c = 0.5;   // the alpha-to-coverage threshold
  bool operator==(const PipelineKey&) const = default;
};

// What every variant shares: the material shader's two stages (entries
// "vs_main" and "fs_main", compiled each to its own module), the layout and
// vertex input, the colour format, the samples and the depth and primitive
// state the variants start from.
struct PipelineTemplate {
  rw_gpu::ShaderModule vertex;
  rw_gpu::ShaderModule fragment;
  rw_gpu::PipelineLayout layout;
  std::vector<rw_gpu::VertexBufferLayout> vertex_buffers;
  rw_gpu::TextureFormat format = rw_gpu::TextureFormat::Rgba8UnormSrgb;
  std::uint32_t samples = 1;
  std::uint32_t sample_mask = 0xFFFFFFFF;
  rw_gpu::CompareFunction depth_compare = rw_gpu::CompareFunction::LessEqual;
  rw_gpu::PrimitiveState primitive;
};

// The colour blending of a variant: none for blend 0 (unless fading), the
// blend table's factors otherwise; a fade blends by source alpha.
std::optional<rw_gpu::BlendState> blend_state(std::uint8_t blend, bool fade);
// Alpha to coverage: blend 0, no fade, at least 2 samples.
bool alpha_to_coverage(const PipelineKey& key, std::uint32_t samples);
// The descriptor of one variant.
rw_gpu::RenderPipelineDescriptor pipeline_descriptor(const PipelineTemplate& t, const PipelineKey& key);

// The sizes of the consecutive chunks that n keys are cut into for t
// threads: ceil(n / t) each, the last one what is left.
std::vector<std::size_t> pipeline_chunks(std::size_t n, std::size_t threads);

// One pipeline per key, in key order, built on `threads` scoped threads
// (build_threads() by default). A worker that cannot start or fails takes
// the crash path.
std::vector<rw_gpu::RenderPipeline> build_pipelines(rw_gpu::Device& device, const PipelineTemplate& t,
                                                    std::span<const PipelineKey> keys,
                                                    std::optional<std::size_t> threads = std::nullopt);

}  // namespace rw_render::gpu
