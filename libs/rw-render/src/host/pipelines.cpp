#include "rw/render/host/pipelines.hpp"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include "rw/core/fatal.hpp"
#include "rw/render/host/switches.hpp"

namespace rw_render::gpu {

namespace {
using rw_gpu::BlendFactor;

struct ColourFactors {
  BlendFactor src;
  BlendFactor dst;
};
// The colour factors of blends 1 to 9.
constexpr ColourFactors kBlendTable[] = {
    {BlendFactor::SrcAlpha, BlendFactor::One},               // 1
    {BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha},  // 2
    {BlendFactor::Dst, BlendFactor::One},                    // 3
    {BlendFactor::Zero, BlendFactor::OneMinusSrc},           // 4
    {BlendFactor::Dst, BlendFactor::OneMinusSrcAlpha},       // 5
    {BlendFactor::One, BlendFactor::OneMinusSrcAlpha},       // 6
    {BlendFactor::One, BlendFactor::One},                    // 7
    {BlendFactor::Dst, BlendFactor::Src},                    // 8
    {BlendFactor::Dst, BlendFactor::Zero},                   // 9
};
}  // namespace

std::optional<rw_gpu::BlendState> blend_state(std::uint8_t blend, bool fade) {
  const rw_gpu::BlendComponent alpha{rw_gpu::BlendOperation::Add, BlendFactor::One, BlendFactor::OneMinusSrcAlpha};
  if (fade) return rw_gpu::BlendState{{rw_gpu::BlendOperation::Add, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha}, alpha};
  if (blend == 0 || blend > 9) return std::nullopt;
  const ColourFactors f = kBlendTable[blend - 1];
  return rw_gpu::BlendState{{rw_gpu::BlendOperation::Add, f.src, f.dst}, alpha};
}

bool alpha_to_coverage(const PipelineKey& key, std::uint32_t samples) {
  return key.blend == 0 && samples >= 2 && !key.fade;
}

rw_gpu::RenderPipelineDescriptor pipeline_descriptor(const PipelineTemplate& t, const PipelineKey& key) {
  rw_gpu::RenderPipelineDescriptor d;
  d.label = "rw-render pipeline";
  d.layout = t.layout;
  d.vertex.module = t.vertex;
  d.vertex.entry_point = "main";
  d.vertex.buffers = t.vertex_buffers;
  d.primitive = t.primitive;
  if (key.cull) {
    d.primitive.front_face = rw_gpu::FrontFace::Cw;
    d.primitive.cull_mode = rw_gpu::CullMode::Back;
  }
  rw_gpu::DepthStencilState depth;
  depth.format = rw_gpu::TextureFormat::Depth32Float;
  depth.depth_write_enabled = key.depth_write;
  depth.depth_compare = t.depth_compare;
  d.depth_stencil = depth;
  const bool a2c = alpha_to_coverage(key, t.samples);
  d.multisample = {t.samples, t.sample_mask, a2c};
  rw_gpu::FragmentState fragment;
  fragment.module = t.fragment;
  fragment.entry_point = "main";
  // A blend outside the table draws without blending, as blend 0 does.
  fragment.targets.push_back({t.format, blend_state(key.blend, key.fade), rw_gpu::ColorWrite::All});
  if (key.fade) fragment.constants.emplace_back("blend_fade", 1.0);
  if (a2c) fragment.constants.emplace_back("a2c", key.a2c);
  d.fragment = std::move(fragment);
  return d;
}

std::vector<std::size_t> pipeline_chunks(std::size_t n, std::size_t threads) {
  std::vector<std::size_t> chunks;
  if (n == 0) return chunks;
  const std::size_t t = std::max<std::size_t>(threads, 1);
  const std::size_t size = (n + t - 1) / t;
  for (std::size_t done = 0; done < n; done += size) chunks.push_back(std::min(size, n - done));
  return chunks;
}

std::vector<rw_gpu::RenderPipeline> build_pipelines(rw_gpu::Device& device, const PipelineTemplate& t,
                                                    std::span<const PipelineKey> keys,
                                                    std::optional<std::size_t> threads) {
  std::vector<rw_gpu::RenderPipeline> out(keys.size());
  const auto chunks = pipeline_chunks(keys.size(), threads.value_or(build_threads()));
  auto build = [&](std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count; ++i) out[i] = device.create_render_pipeline(pipeline_descriptor(t, keys[i]));
  };
  if (chunks.size() <= 1) {
    if (!chunks.empty()) build(0, chunks[0]);
    return out;
  }
  // Each worker writes only its own slots, so the results stand in key
  // order once all are joined.
  std::vector<std::jthread> workers;
  workers.reserve(chunks.size());
  std::size_t first = 0;
  for (const std::size_t count : chunks) {
    try {
      workers.emplace_back([&build, first, count] {
        try {
          build(first, count);
        } catch (const std::exception& e) {
          rw_core::fatal(std::string("pipeline worker failed: ") + e.what());
        }
      });
    } catch (const std::system_error& e) {
      rw_core::fatal(std::string("a pipeline worker could not start: ") + e.what());
    }
    first += count;
  }
  workers.clear();  // joins
  return out;
}

}  // namespace rw_render::gpu
