#include "rw/render/host/ui_window.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "rw/core/fatal.hpp"
#include "rw/core/text.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/render/host/gpu.hpp"
#include "util/boxes.hpp"

namespace rw_render::ui_window {

using rw_core::Error;
using rw_core::ErrorKind;

namespace {

constexpr std::string_view kWgsl = R"(override dim: f32 = 0.0;

@group(0) @binding(0) var t_frame: texture_2d<f32>;
@group(0) @binding(1) var s_point: sampler;
@group(0) @binding(2) var t_hud_raw: texture_2d<f32>;
@group(0) @binding(3) var t_menu_raw: texture_2d<f32>;

struct VsOut {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

// One triangle over the viewport; pictures are stored top row first.
@vertex
fn vs_main(@builtin(vertex_index) index: u32) -> VsOut {
  var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
  let p = corners[index];
  var out: VsOut;
  out.position = vec4<f32>(p, 0.0, 1.0);
  out.uv = vec2<f32>((p.x + 1.0) / 2.0, (1.0 - p.y) / 2.0);
  return out;
}

fn to_linear1(c: f32) -> f32 {
  if (c > 0.04045) {
    return pow((c + 0.055) / 1.055, 2.4);
  }
  return c / 12.92;
}

fn to_encoded1(c: f32) -> f32 {
  if (c > 0.0031308) {
    return 1.055 * pow(c, 1.0 / 2.4) - 0.055;
  }
  return 12.92 * c;
}

fn to_linear(c: vec3<f32>) -> vec3<f32> {
  return vec3<f32>(to_linear1(c.r), to_linear1(c.g), to_linear1(c.b));
}

fn to_encoded(c: vec3<f32>) -> vec3<f32> {
  return vec3<f32>(to_encoded1(c.r), to_encoded1(c.g), to_encoded1(c.b));
}

// A constant linear factor for an encoded one: exact for mid grey.
fn keep_linear(k: f32) -> f32 {
  return to_linear1(0.5 * k) / to_linear1(0.5);
}

@fragment
fn fs_main(in: VsOut) -> @location(0) vec4<f32> {
  return textureSampleLevel(t_frame, s_point, in.uv, 0.0);
}

// The veil under the menu, applied to the HUD in encoded values as the CPU
// path does.
@fragment
fn fs_dim(in: VsOut) -> @location(0) vec4<f32> {
  let p = textureSampleLevel(t_frame, s_point, in.uv, 0.0);
  let keep = 1.0 - dim;
  return vec4<f32>(to_linear(to_encoded(p.rgb) * keep), 1.0 - keep_linear((1.0 - p.a) * keep));
}

// HUD under the veil with the menu over it, in the surface's integer
// arithmetic: black at alpha d blended straight, then the menu blended
// premultiplied, each divided by 255 rounded to nearest.
@fragment
fn fs_menu(in: VsOut) -> @location(0) vec4<f32> {
  let pos = vec2<i32>(in.position.xy);
  let h = vec4<u32>(round(textureLoad(t_hud_raw, pos, 0) * 255.0));
  let m = vec4<u32>(round(textureLoad(t_menu_raw, pos, 0) * 255.0));
  let d = u32(round(dim * 255.0));
  let inv = 255u - d;
  var c = vec4<u32>((h.rgb * inv + vec3<u32>(127u)) / 255u, min((d * 255u + h.a * inv + 127u) / 255u, 255u));
  if (m.a == 255u) {
    c = m;
  } else if (m.a != 0u) {
    c = min(m + (c * (255u - m.a) + vec4<u32>(127u)) / 255u, vec4<u32>(255u));
  }
  let f = vec4<f32>(c) / 255.0;
  return vec4<f32>(to_linear(f.rgb), 1.0 - keep_linear(1.0 - f.a));
}
)";

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

Box area_box(const Rect& a) {
  const auto sat = [](std::int64_t v) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::uint32_t>::max()));
  };
  const std::int64_t x = std::max(a.x, 0), y = std::max(a.y, 0);
  return Box{sat(x), sat(y), sat(x + a.w), sat(y + a.h)};
}

Rect box_rect(const Box& b) {
  return Rect{static_cast<std::int32_t>(std::min<std::uint32_t>(b.x0, INT32_MAX)),
              static_cast<std::int32_t>(std::min<std::uint32_t>(b.y0, INT32_MAX)), b.x1 >= b.x0 ? b.x1 - b.x0 : 0,
              b.y1 >= b.y0 ? b.y1 - b.y0 : 0};
}

// A pass that keeps the target's content (the rendered scene) and draws
// over it.
rw_gpu::RenderPassEncoder begin_over_pass(rw_gpu::CommandEncoder& encoder, const rw_gpu::TextureView& target,
                                          const char* label, const rw_gpu::RenderPipeline& pipeline) {
  rw_gpu::RenderPassColorAttachment colour;
  colour.view = target;
  colour.load_op = rw_gpu::LoadOp::Load;
  colour.store_op = rw_gpu::StoreOp::Store;
  auto pass = encoder.begin_render_pass({label, {colour}, std::nullopt, std::nullopt});
  pass.set_pipeline(pipeline);
  return pass;
}

bool slot_fits(const std::optional<Uploaded>& slot, std::uint32_t w, std::uint32_t h) {
  return slot && slot->width == w && slot->height == h;
}

}  // namespace

std::string_view ui_shader_wgsl() { return kWgsl; }

rw_gpu::ShaderModule UiPresenter::shader(std::string_view entry) {
  if (const auto it = modules_.find(entry); it != modules_.end()) return it->second;
  auto compiled = rw_gpu::wgsl::compile(kWgsl, entry);
  // The text is ours: a failure is a fault of the program.
  if (!compiled.ok()) rw_core::fatal("the UI shader does not compile: " + compiled.error().display());
  auto module = device.create_shader_module(rw_gpu::wgsl::module_descriptor(**compiled, "rw-render ui shader"));
  modules_.emplace(std::string(entry), module);
  return module;
}

rw_gpu::RenderPipeline UiPresenter::build_pipeline(std::string_view entry, const rw_gpu::PipelineLayout& pl,
                                                   bool premultiplied, std::optional<std::uint8_t> dim) {
  rw_gpu::RenderPipelineDescriptor d;
  d.label = "rw-render ui pipeline";
  d.layout = pl;
  d.vertex.module = shader("vs_main");
  rw_gpu::BlendState blend;
  if (premultiplied) {
    blend.color = {rw_gpu::BlendOperation::Add, rw_gpu::BlendFactor::One, rw_gpu::BlendFactor::OneMinusSrcAlpha};
    blend.alpha = blend.color;
  }
  rw_gpu::FragmentState fs{shader(entry), "main", {{format, blend, rw_gpu::ColorWrite::All}}, {}};
  if (dim) fs.constants.emplace_back("dim", static_cast<double>(*dim) / 255.0);
  d.fragment = fs;
  return device.create_render_pipeline(d);
}

UiPresenter UiPresenter::make(const gpu::GpuContext& ctx, rw_gpu::TextureFormat target_format) {
  UiPresenter p;
  p.device = ctx.device;
  p.queue = ctx.queue;
  p.format = target_format;
  rw_gpu::BindGroupLayoutEntry frame{0, rw_gpu::ShaderStage::Fragment};
  frame.texture = rw_gpu::TextureBindingLayout{rw_gpu::TextureSampleType::Float, rw_gpu::ViewDimension::D2, false};
  rw_gpu::BindGroupLayoutEntry point{1, rw_gpu::ShaderStage::Fragment};
  point.sampler = rw_gpu::SamplerBindingLayout{rw_gpu::SamplerBindingType::NonFiltering};
  p.layout = p.device.create_bind_group_layout({"rw-render ui layout", {frame, point}});
  p.pipeline_layout = p.device.create_pipeline_layout({"rw-render ui pipeline layout", {p.layout}});
  rw_gpu::BindGroupLayoutEntry hud{2, rw_gpu::ShaderStage::Fragment};
  hud.texture =
      rw_gpu::TextureBindingLayout{rw_gpu::TextureSampleType::UnfilterableFloat, rw_gpu::ViewDimension::D2, false};
  rw_gpu::BindGroupLayoutEntry menu = hud;
  menu.binding = 3;
  p.menu_layout = p.device.create_bind_group_layout({"rw-render ui menu layout", {hud, menu}});
  p.menu_pipeline_layout = p.device.create_pipeline_layout({"rw-render ui menu pipeline layout", {p.menu_layout}});
  rw_gpu::SamplerDescriptor s;
  s.label = "rw-render ui sampler";
  p.sampler = p.device.create_sampler(s);
  p.plain_pipeline = p.build_pipeline("fs_main", p.pipeline_layout, false, std::nullopt);
  p.over_pipeline = p.build_pipeline("fs_main", p.pipeline_layout, true, std::nullopt);
  return p;
}

Uploaded UiPresenter::new_uploaded(std::uint32_t width, std::uint32_t height) {
  rw_gpu::TextureDescriptor d;
  d.label = "rw-render ui frame";
  d.size = {width, height, 1};
  d.format = rw_gpu::TextureFormat::Rgba8UnormSrgb;
  d.usage = rw_gpu::TextureUsage::CopyDst | rw_gpu::TextureUsage::TextureBinding;
  d.view_formats = {rw_gpu::TextureFormat::Rgba8Unorm};
  Uploaded u;
  u.texture = device.create_texture(d);
  const rw_gpu::TextureView colour = u.texture.create_view();
  rw_gpu::TextureViewDescriptor raw;
  raw.format = rw_gpu::TextureFormat::Rgba8Unorm;
  u.raw_view = u.texture.create_view(raw);
  rw_gpu::BindGroupEntry t{0};
  t.texture_view = colour;
  rw_gpu::BindGroupEntry smp{1};
  smp.sampler = sampler;
  u.bind_group = device.create_bind_group({"rw-render ui frame", layout, {t, smp}});
  u.width = width;
  u.height = height;
  return u;
}

void UiPresenter::write_texels(const rw_gpu::Texture& slot, std::span<const std::uint8_t> bytes,
                               std::uint32_t stride_px, std::uint32_t rows, std::uint32_t x, std::uint32_t y,
                               std::uint32_t w, std::uint32_t h) {
  if (layer_spans_on()) layer_span_note(4, static_cast<double>(std::uint64_t{w} * h));
  if (log.enabled) log.writes.push_back(Rect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), w, h});
  rw_gpu::TexelCopyTextureInfo dst;
  dst.texture = slot;
  dst.origin = {x, y, 0};
  queue.write_texture(dst, bytes, {0, stride_px * 4, rows}, {w, h, 1});
}

void UiPresenter::write_rect(const rw_gpu::Texture& slot, const Frame& picture, const Rect& r) {
  const std::int64_t W = picture.width, H = picture.height;
  const std::int64_t x0 = std::max<std::int64_t>(r.x, 0), y0 = std::max<std::int64_t>(r.y, 0);
  const std::int64_t x1 = std::clamp<std::int64_t>(std::int64_t{r.x} + r.w, 0, W);
  const std::int64_t y1 = std::clamp<std::int64_t>(std::int64_t{r.y} + r.h, 0, H);
  if (x1 <= x0 || y1 <= y0) return;
  const std::size_t offset = (static_cast<std::size_t>(y0) * picture.width + static_cast<std::size_t>(x0)) * 4;
  if (offset >= picture.pixels.size()) return;
  // Only the bytes the rectangle's rows reach are handed over.
  const std::size_t w = static_cast<std::size_t>(x1 - x0), h = static_cast<std::size_t>(y1 - y0);
  const std::size_t reach = std::min(((h - 1) * picture.width + w) * 4, picture.pixels.size() - offset);
  write_texels(slot, std::span<const std::uint8_t>(picture.pixels).subspan(offset, reach), picture.width,
               picture.height, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
               static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
}

rw_core::Status UiPresenter::upload(const Frame& picture) {
  shown_frame.reset();
  const std::uint64_t count = std::uint64_t{picture.width} * picture.height;
  if (count > (std::uint64_t{1} << 62) - 1)
    return Error(ErrorKind::Limit, "the presented frame has no representable byte size");
  if (picture.pixels.size() != count * 4)
    return Error(ErrorKind::Schema, rw_core::cat("the presented frame is ", picture.width, "x", picture.height,
                                                 " needing ", count * 4, " bytes, but holds ", picture.pixels.size()));
  if (picture.width == 0 || picture.height == 0) return Error(ErrorKind::Schema, "a presented frame needs a non-zero size");
  if (!slot_fits(frame_slot, picture.width, picture.height)) frame_slot = new_uploaded(picture.width, picture.height);
  write_texels(frame_slot->texture, picture.pixels, picture.width, picture.height, 0, 0, picture.width,
               picture.height);
  return rw_core::ok();
}

rw_core::Status UiPresenter::draw(const rw_gpu::TextureView& target, const rw_gpu::RenderPipeline& pipeline,
                                  rw_gpu::LoadOp load) {
  if (!frame_slot) return Error(ErrorKind::Internal, "the UI frame was not uploaded");
  auto encoder = device.create_command_encoder("rw-render ui encoder");
  rw_gpu::RenderPassColorAttachment colour;
  colour.view = target;
  colour.load_op = load;
  colour.store_op = rw_gpu::StoreOp::Store;
  colour.clear_value = {0, 0, 0, 1};
  auto pass = encoder.begin_render_pass({"rw-render ui pass", {colour}, std::nullopt, std::nullopt});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, frame_slot->bind_group);
  pass.draw(3, 1);
  pass.end();
  if (log.enabled) log.draws.emplace_back("frame");
  queue.submit(encoder.finish());
  return rw_core::ok();
}

rw_core::Status UiPresenter::present_shared(const SharedFrame& picture, const FramePatch* patch,
                                            const rw_gpu::TextureView& target) {
  if (!picture) return Error(ErrorKind::Schema, "a presented frame needs a non-zero size");
  if (!frame_slot || shown_frame != picture) {
    if (auto s = upload(*picture); !s.ok()) return s;
    shown_frame = picture;
    patch_placed = false;
  }
  const auto same_place = [&](const FramePatch& p) {
    return std::int64_t{p.x} == patch_rect.x && std::int64_t{p.y} == patch_rect.y && p.width == patch_rect.w &&
           p.height == patch_rect.h;
  };
  if (patch_placed && frame_slot && (patch == nullptr || !same_place(*patch))) {
    write_rect(frame_slot->texture, *picture, patch_rect);
    patch_placed = false;
  }
  if (patch != nullptr && frame_slot) {
    const bool fits = patch->pixels.size() == std::uint64_t{patch->width} * patch->height * 4 &&
                      std::uint64_t{patch->x} + patch->width <= picture->width &&
                      std::uint64_t{patch->y} + patch->height <= picture->height;
    if (fits) {
      if (patch->width != 0 && patch->height != 0)
        write_texels(frame_slot->texture, patch->pixels, patch->width, patch->height, patch->x, patch->y,
                     patch->width, patch->height);
      patch_placed = true;
      patch_rect = Rect{static_cast<std::int32_t>(patch->x), static_cast<std::int32_t>(patch->y), patch->width,
                        patch->height};
    }
  }
  return draw(target, plain_pipeline, rw_gpu::LoadOp::Clear);
}

std::optional<Uploaded> UiPresenter::sync_layer(std::optional<Uploaded> slot, const MarksLayer& layer,
                                                std::vector<Box>& previous) {
  if (!layer.picture || !whole_rgba(*layer.picture)) return slot;
  const Frame& pic = *layer.picture;
  const bool fresh = !slot_fits(slot, pic.width, pic.height);
  if (fresh) slot = new_uploaded(pic.width, pic.height);
  const std::vector<Box> now = layer.dirty.empty() ? std::vector<Box>{area_box(layer.area)} : layer.dirty;
  const bool first = previous.empty();
  std::vector<Box> boxes = std::move(previous);
  boxes.insert(boxes.end(), now.begin(), now.end());
  previous = now;
  // A new texture's texels are undefined until written: it takes the whole
  // picture once, so nothing outside the boxes shows stale memory.
  if (fresh) {
    write_rect(slot->texture, pic, Rect{0, 0, pic.width, pic.height});
    return slot;
  }
  if (first) {
    write_rect(slot->texture, pic, layer.area);
    return slot;
  }
  std::vector<Box> merged;
  for (const Box& b : boxes)
    if (b.x0 < b.x1 && b.y0 < b.y1) util::add_merged(merged, b);
  util::collapse_over(merged, 64);
  for (const Box& b : merged) write_rect(slot->texture, pic, box_rect(b));
  return slot;
}

rw_core::Status UiPresenter::present_layers_over(const HudLayer* hud, const MarksLayer* marks, const MenuLayer* menu,
                                                 const rw_gpu::TextureView& target, std::uint32_t tw,
                                                 std::uint32_t th) {
  const auto t0 = Clock::now();
  if (hud != nullptr) {
    if (!hud->picture || !whole_rgba(*hud->picture))
      return Error(ErrorKind::Schema, "the HUD layer is not a whole RGBA8 picture");
    const Frame& pic = *hud->picture;
    const bool fits = slot_fits(hud_slot, pic.width, pic.height);
    const std::vector<Rect> rects = hud->upload_rects(fits ? std::optional(hud_serial) : std::nullopt);
    if (!rects.empty()) {
      if (!fits) hud_slot = new_uploaded(pic.width, pic.height);
      for (const Rect& r : rects) write_rect(hud_slot->texture, pic, r);
      hud_serial = hud->serial;
    }
  }
  const auto t1 = Clock::now();
  if (marks != nullptr) {
    const bool unchanged = marks->shared && marks_slot && shown_marks == marks->picture;
    if (!unchanged) {
      marks_slot = sync_layer(std::move(marks_slot), *marks, marks_boxes);
      shown_marks = marks->shared ? marks->picture : nullptr;
    }
  }
  const auto t2 = Clock::now();
  layer_span_note(0, ms_since(t0, t1));
  layer_span_note(1, ms_since(t1, t2));

  if (menu != nullptr) {
    if (menu->picture && whole_rgba(*menu->picture)) {
      const Frame& pic = *menu->picture;
      std::optional<Rect> box;
      if (slot_fits(menu_slot, pic.width, pic.height)) {
        if (menu_serial != menu->serial) box = menu->changed_box(menu_serial);
      } else {
        // A new texture is written whole: its texels are undefined until
        // written, and the composite reads all of them.
        box = Rect{0, 0, pic.width, pic.height};
        menu_slot = new_uploaded(pic.width, pic.height);
      }
      if (box) write_rect(menu_slot->texture, pic, *box);
      menu_serial = menu->serial;
    }
    if (menu->dim != 0 && (!dim_pipeline || dim_level != menu->dim)) {
      dim_pipeline = build_pipeline("fs_dim", pipeline_layout, true, menu->dim);
      dim_level = menu->dim;
    }
  } else {
    menu_slot.reset();
  }

  std::optional<rw_gpu::BindGroup> composite;
  if (hud != nullptr && menu != nullptr && hud_slot && menu_slot && menu->dim != 0 && slot_fits(hud_slot, tw, th) &&
      slot_fits(menu_slot, tw, th)) {
    if (!composite_pipeline || composite_level != menu->dim) {
      composite_pipeline = build_pipeline("fs_menu", menu_pipeline_layout, true, menu->dim);
      composite_level = menu->dim;
    }
    rw_gpu::BindGroupEntry h{2};
    h.texture_view = hud_slot->raw_view;
    rw_gpu::BindGroupEntry m{3};
    m.texture_view = menu_slot->raw_view;
    composite = device.create_bind_group({"rw-render ui menu composite", menu_layout, {h, m}});
  }

  auto encoder = device.create_command_encoder("rw-render ui layers encoder");
  auto pass = begin_over_pass(encoder, target, "rw-render ui layers pass", over_pipeline);
  const auto draw_one = [&](const rw_gpu::BindGroup& group, const char* what) {
    pass.set_viewport(0.0f, 0.0f, static_cast<float>(tw), static_cast<float>(th), 0.0f, 1.0f);
    pass.set_bind_group(0, group);
    pass.draw(3, 1);
    if (log.enabled) log.draws.emplace_back(what);
  };
  if (marks != nullptr && slot_fits(marks_slot, tw, th)) draw_one(marks_slot->bind_group, "marks");
  if (composite) {
    pass.set_pipeline(*composite_pipeline);
    draw_one(*composite, "composite");
  } else {
    if (hud != nullptr && hud_slot) {
      const bool veiled = menu != nullptr && menu->dim != 0 && dim_pipeline;
      pass.set_pipeline(veiled ? *dim_pipeline : over_pipeline);
      draw_one(hud_slot->bind_group, veiled ? "hud_dim" : "hud");
    }
    if (menu != nullptr && slot_fits(menu_slot, tw, th)) {
      pass.set_pipeline(over_pipeline);
      draw_one(menu_slot->bind_group, "menu");
    }
  }
  pass.end();
  const auto t3 = Clock::now();
  queue.submit(encoder.finish());
  const auto t4 = Clock::now();
  layer_span_note(2, ms_since(t2, t3));
  layer_span_note(3, ms_since(t3, t4));
  return rw_core::ok();
}

rw_core::Status UiPresenter::present_top_over(const MarksLayer& layer, const rw_gpu::TextureView& target,
                                              std::uint32_t tw, std::uint32_t th) {
  const auto t0 = Clock::now();
  top_slot = sync_layer(std::move(top_slot), layer, top_boxes);
  layer_span_note(5, ms_since(t0, Clock::now()));
  if (!top_slot) return rw_core::ok();
  auto encoder = device.create_command_encoder("rw-render ui top layer encoder");
  auto pass = begin_over_pass(encoder, target, "rw-render ui top layer pass", over_pipeline);
  if (slot_fits(top_slot, tw, th)) {
    pass.set_viewport(0.0f, 0.0f, static_cast<float>(tw), static_cast<float>(th), 0.0f, 1.0f);
    pass.set_bind_group(0, top_slot->bind_group);
    pass.draw(3, 1);
    if (log.enabled) log.draws.emplace_back("top");
  }
  pass.end();
  queue.submit(encoder.finish());
  return rw_core::ok();
}

}  // namespace rw_render::ui_window
