// The UI layer presenter: puts the CPU-drawn 2-D pictures on screen on the
// render thread, either one whole-window picture alone or the marks, HUD,
// menu (with its veil) and top layers over the rendered scene. Each layer
// keeps its own texture and only changed rectangles are uploaded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/gpu/gpu.hpp"
#include "rw/render/host/layers.hpp"

namespace rw_render::gpu {
class GpuContext;
}

namespace rw_render::ui_window {

// The WGSL text "rw-render ui shader": vs_main, fs_main, fs_dim, fs_menu and
// the override `dim`.
std::string_view ui_shader_wgsl();

// One layer texture on the GPU.
struct Uploaded {
  rw_gpu::BindGroup bind_group;  // colour (sRGB) view and the sampler
  rw_gpu::Texture texture;
  rw_gpu::TextureView raw_view;  // the same texels without the sRGB decode
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What the presenter wrote and drew, for tests and diagnostics; recorded only
// while `enabled`.
struct PresenterLog {
  bool enabled = false;
  std::vector<Rect> writes;         // every texture write, in order
  std::vector<std::string> draws;   // "marks", "composite", "hud", "hud_dim", "menu", "top", "frame"
  void clear() {
    writes.clear();
    draws.clear();
  }
};

class UiPresenter {
 public:
  static UiPresenter make(const gpu::GpuContext& ctx, rw_gpu::TextureFormat format);

  Uploaded new_uploaded(std::uint32_t width, std::uint32_t height);
  void write_rect(const rw_gpu::Texture& slot, const Frame& picture, const Rect& rect);
  // Uploads a whole-window picture into the frame slot.
  rw_core::Status upload(const Frame& picture);
  // Draws the frame slot into the target with the pipeline.
  rw_core::Status draw(const rw_gpu::TextureView& target, const rw_gpu::RenderPipeline& pipeline,
                       rw_gpu::LoadOp load);
  // A whole-window picture alone, with an optional small patch over it.
  rw_core::Status present_shared(const SharedFrame& picture, const FramePatch* patch,
                                 const rw_gpu::TextureView& target);
  // Brings a boxed layer's slot up to date; the slot unchanged when the
  // picture is not whole.
  std::optional<Uploaded> sync_layer(std::optional<Uploaded> slot, const MarksLayer& layer,
                                     std::vector<Box>& previous);
  rw_core::Status present_layers_over(const HudLayer* hud, const MarksLayer* marks, const MenuLayer* menu,
                                      const rw_gpu::TextureView& target, std::uint32_t target_width,
                                      std::uint32_t target_height);
  rw_core::Status present_top_over(const MarksLayer& layer, const rw_gpu::TextureView& target,
                                   std::uint32_t target_width, std::uint32_t target_height);

  rw_gpu::Device device;
  rw_gpu::Queue queue;
  rw_gpu::TextureFormat format = rw_gpu::TextureFormat::Undefined;
  rw_gpu::BindGroupLayout layout;
  rw_gpu::PipelineLayout pipeline_layout;
  rw_gpu::BindGroupLayout menu_layout;
  rw_gpu::PipelineLayout menu_pipeline_layout;
  rw_gpu::Sampler sampler;
  rw_gpu::RenderPipeline plain_pipeline;
  rw_gpu::RenderPipeline over_pipeline;
  std::optional<rw_gpu::RenderPipeline> dim_pipeline;
  std::uint8_t dim_level = 0;
  std::optional<rw_gpu::RenderPipeline> composite_pipeline;
  std::uint8_t composite_level = 0;
  std::optional<Uploaded> frame_slot, hud_slot, marks_slot, top_slot, menu_slot;
  std::uint64_t hud_serial = 0;
  std::uint64_t menu_serial = 0;
  std::vector<Box> marks_boxes;
  std::vector<Box> top_boxes;
  SharedFrame shown_frame;
  SharedFrame shown_marks;
  bool patch_placed = false;
  Rect patch_rect;
  PresenterLog log;

 private:
  rw_gpu::RenderPipeline build_pipeline(std::string_view entry, const rw_gpu::PipelineLayout& layout,
                                        bool premultiplied, std::optional<std::uint8_t> dim);
  void write_texels(const rw_gpu::Texture& slot, std::span<const std::uint8_t> bytes, std::uint32_t stride_px,
                    std::uint32_t rows, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);
  rw_gpu::ShaderModule shader(std::string_view entry);

  // "rw-render ui shader", compiled once per entry point.
  std::map<std::string, rw_gpu::ShaderModule, std::less<>> modules_;
};

}  // namespace rw_render::ui_window
