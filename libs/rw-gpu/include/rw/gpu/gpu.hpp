// The GPU device layer: a WebGPU-style API over the platform's Vulkan driver.
// Objects are shared handles; creating one that breaks the API's rules gives
// an invalid object and reports a validation error to the device's error
// scope or its uncaptured-error callback, as WebGPU does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_gpu {

using rw_core::Error;
using rw_core::Result;

// The layer's short name, as messages about it print it.
inline constexpr const char* kShortName = "rw-gpu";

namespace detail {
struct InstanceImpl;
struct AdapterImpl;
struct DeviceImpl;
struct BufferImpl;
struct TextureImpl;
struct TextureViewImpl;
struct SamplerImpl;
struct BindGroupLayoutImpl;
struct PipelineLayoutImpl;
struct BindGroupImpl;
struct ShaderModuleImpl;
struct RenderPipelineImpl;
struct ComputePipelineImpl;
struct QuerySetImpl;
struct CommandBufferImpl;
struct EncoderImpl;
struct DeviceOwner;
}  // namespace detail

// ---- Enumerations and flags ------------------------------------------------

enum class TextureFormat : std::uint8_t {
  Undefined,
  R8Unorm,
  Rg8Unorm,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgb10a2Unorm,
  R16Float,
  Rg16Float,
  Rgba16Float,
  R32Float,
  Rg32Float,
  Rgba32Float,
  R32Uint,
  Rgba8Uint,
  Rgba32Uint,
  Depth16Unorm,
  Depth32Float,
  Depth24Plus,
  Depth24PlusStencil8,
  Bc1RgbaUnorm,
  Bc1RgbaUnormSrgb,
  Bc2RgbaUnorm,
  Bc2RgbaUnormSrgb,
  Bc3RgbaUnorm,
  Bc3RgbaUnormSrgb,
  Bc4RUnorm,
  Bc5RgUnorm,
  Bc7RgbaUnorm,
  Bc7RgbaUnormSrgb,
};
const char* format_name(TextureFormat f);
bool is_depth(TextureFormat f);
bool has_stencil(TextureFormat f);
bool is_block_compressed(TextureFormat f);
bool is_srgb(TextureFormat f);
// An unsigned-integer colour format (sampled as u32, cleared with integers).
bool is_uint(TextureFormat f);
// Bytes of one texel, or of one 4x4 block for block-compressed formats.
std::uint32_t block_bytes(TextureFormat f);
std::uint32_t block_size(TextureFormat f);  // 1 or 4
// What one sample of a colour target of the format costs against
// Limits::max_color_attachment_bytes_per_sample: its bytes and the alignment
// its place in the sum takes. {0, 1} for formats that cannot be rendered to.
struct RenderTargetCost {
  std::uint32_t bytes = 0;
  std::uint32_t alignment = 1;
};
RenderTargetCost render_target_byte_cost(TextureFormat f);

namespace BufferUsage {
enum : std::uint32_t {
  MapRead = 1 << 0,
  MapWrite = 1 << 1,
  CopySrc = 1 << 2,
  CopyDst = 1 << 3,
  Index = 1 << 4,
  Vertex = 1 << 5,
  Uniform = 1 << 6,
  Storage = 1 << 7,
  Indirect = 1 << 8,
  QueryResolve = 1 << 9,
};
}
namespace TextureUsage {
enum : std::uint32_t {
  CopySrc = 1 << 0,
  CopyDst = 1 << 1,
  TextureBinding = 1 << 2,
  StorageBinding = 1 << 3,
  RenderAttachment = 1 << 4,
};
}
namespace ShaderStage {
enum : std::uint32_t { Vertex = 1, Fragment = 2, Compute = 4 };
}

enum class TextureDimension : std::uint8_t { D1, D2, D3 };
enum class ViewDimension : std::uint8_t { D1, D2, D2Array, Cube, CubeArray, D3 };
enum class TextureAspect : std::uint8_t { All, DepthOnly, StencilOnly };
enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class CompareFunction : std::uint8_t { Undefined, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class PrimitiveTopology : std::uint8_t { PointList, LineList, LineStrip, TriangleList, TriangleStrip };
enum class FrontFace : std::uint8_t { Ccw, Cw };
enum class CullMode : std::uint8_t { None, Front, Back };
enum class IndexFormat : std::uint8_t { Uint16, Uint32 };
enum class VertexFormat : std::uint8_t {
  Float32,
  Float32x2,
  Float32x3,
  Float32x4,
  Uint32,
  Uint32x2,
  Uint32x4,
  Sint32,
  Unorm8x4,
  Uint8x4,
  Snorm8x4,
  Uint16x2,
  Uint16x4,
  Float16x2,
  Float16x4,
};
enum class VertexStepMode : std::uint8_t { Vertex, Instance };
enum class BlendFactor : std::uint8_t {
  Zero,
  One,
  Src,
  OneMinusSrc,
  SrcAlpha,
  OneMinusSrcAlpha,
  Dst,
  OneMinusDst,
  DstAlpha,
  OneMinusDstAlpha,
  SrcAlphaSaturated,
  Constant,
  OneMinusConstant,
};
enum class BlendOperation : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };
enum class StencilOperation : std::uint8_t { Keep, Zero, Replace, Invert, IncrementClamp, DecrementClamp, IncrementWrap, DecrementWrap };
enum class LoadOp : std::uint8_t { Clear, Load };
enum class StoreOp : std::uint8_t { Store, Discard };
enum class BufferBindingType : std::uint8_t { Uniform, Storage, ReadOnlyStorage };
enum class SamplerBindingType : std::uint8_t { Filtering, NonFiltering, Comparison };
enum class TextureSampleType : std::uint8_t { Float, UnfilterableFloat, Depth, Sint, Uint };
enum class StorageAccess : std::uint8_t { WriteOnly, ReadOnly, ReadWrite };
enum class DeviceType : std::uint8_t { DiscreteGpu, IntegratedGpu, VirtualGpu, Cpu, Other };
enum class ErrorType : std::uint8_t { Validation, OutOfMemory, Internal };
enum class LostReason : std::uint8_t { Unknown, Destroyed };
// "Unknown", "Destroyed".
const char* lost_reason_name(LostReason reason);
enum class ErrorFilter : std::uint8_t { Validation, OutOfMemory, Internal };

struct Extent3D {
  std::uint32_t width = 1, height = 1, depth_or_array_layers = 1;
  bool operator==(const Extent3D&) const = default;
};
struct Origin3D {
  std::uint32_t x = 0, y = 0, z = 0;
};
struct Color {
  double r = 0, g = 0, b = 0, a = 0;
};

// ---- Adapter and device ----------------------------------------------------

struct AdapterInfo {
  std::string name;
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  DeviceType device_type = DeviceType::Other;
  std::string driver;
  std::string driver_info;
  std::string backend = "vulkan";
};

struct Features {
  bool texture_compression_bc = false;
  bool timestamp_query = false;
  bool timestamp_query_inside_encoders = false;
  bool timestamp_query_inside_passes = false;
  bool depth_clip_control = false;
};

struct Limits {
  std::uint32_t max_texture_dimension_1d = 8192;
  std::uint32_t max_texture_dimension_2d = 8192;
  std::uint32_t max_texture_dimension_3d = 2048;
  std::uint32_t max_texture_array_layers = 256;
  std::uint32_t max_bind_groups = 4;
  // Bind groups of a pipeline's layout plus its vertex buffers.
  std::uint32_t max_bind_groups_plus_vertex_buffers = 24;
  std::uint32_t max_bindings_per_bind_group = 1000;
  std::uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  std::uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 4;
  std::uint32_t max_sampled_textures_per_shader_stage = 16;
  std::uint32_t max_samplers_per_shader_stage = 16;
  std::uint32_t max_storage_buffers_per_shader_stage = 8;
  std::uint32_t max_storage_textures_per_shader_stage = 4;
  std::uint32_t max_uniform_buffers_per_shader_stage = 12;
  std::uint64_t max_uniform_buffer_binding_size = 65536;
  std::uint64_t max_storage_buffer_binding_size = 134217728;
  std::uint32_t min_uniform_buffer_offset_alignment = 256;
  std::uint32_t min_storage_buffer_offset_alignment = 256;
  std::uint32_t max_vertex_buffers = 8;
  std::uint64_t max_buffer_size = 268435456;
  std::uint32_t max_vertex_attributes = 16;
  std::uint32_t max_vertex_buffer_array_stride = 2048;
  // Locations a vertex stage writes for the fragment stage (and the
  // fragment stage reads).
  std::uint32_t max_inter_stage_shader_variables = 16;
  std::uint32_t max_color_attachments = 8;
  // The colour targets' bytes per sample together, each target aligned as
  // its format requires (render_target_byte_cost).
  std::uint32_t max_color_attachment_bytes_per_sample = 32;
  std::uint32_t max_compute_workgroup_storage_size = 16384;
  std::uint32_t max_compute_invocations_per_workgroup = 256;
  std::uint32_t max_compute_workgroup_size_x = 256;
  std::uint32_t max_compute_workgroup_size_y = 256;
  std::uint32_t max_compute_workgroup_size_z = 64;
  std::uint32_t max_compute_workgroups_per_dimension = 65535;
};

struct GpuError {
  ErrorType type;
  std::string message;
};

struct DeviceDescriptor {
  std::string label;
  Features required_features;
  std::optional<Limits> required_limits;  // none: the default limits
};

// One labelled allocation and the totals the allocator keeps.
struct AllocationRecord {
  std::string label;
  std::uint64_t size = 0;
  bool is_texture = false;
};
struct AllocatorReport {
  std::vector<AllocationRecord> allocations;
  std::uint64_t total_allocated = 0;  // bytes of device memory held
  std::uint64_t total_reserved = 0;   // bytes asked for by the resources
};

class Buffer;
class Texture;
class TextureView;
class Sampler;
class BindGroupLayout;
class PipelineLayout;
class BindGroup;
class ShaderModule;
class RenderPipeline;
class ComputePipeline;
class QuerySet;
class CommandBuffer;
class CommandEncoder;
class Queue;
class Device;

class Adapter {
 public:
  const AdapterInfo& info() const;
  const Features& features() const;
  const Limits& limits() const;
  // Sample counts the format supports as a render attachment (1, 2, 4, 8, ...).
  std::vector<std::uint32_t> sample_counts(TextureFormat format) const;
  bool format_supported(TextureFormat format) const;
  Result<Device> request_device(const DeviceDescriptor& descriptor) const;
  explicit operator bool() const { return impl_ != nullptr; }

  std::shared_ptr<detail::AdapterImpl> impl_;
};

struct InstanceOptions {
  bool validation = false;  // the driver's own validation layer, when installed
};

class Instance {
 public:
  static Result<Instance> create(const InstanceOptions& options = {});
  // Every adapter, best first: discrete, integrated, virtual, CPU.
  std::vector<Adapter> adapters() const;
  // The best adapter, honouring EMBERLANE_GPU_ADAPTER ("none" or a part of a
  // name); none when there is no adapter.
  std::optional<Adapter> request_adapter() const;

  std::shared_ptr<detail::InstanceImpl> impl_;
};

// ---- Resources -------------------------------------------------------------

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  bool mapped_at_creation = false;
};

enum class MapMode : std::uint8_t { Read, Write };
enum class MapStatus : std::uint8_t { Success, ValidationError, Aborted };

class Buffer {
 public:
  std::uint64_t size() const;
  std::uint32_t usage() const;
  bool valid() const;
  // Maps the range; the callback runs from Device::poll once the GPU is done
  // with the buffer.
  void map_async(MapMode mode, std::uint64_t offset, std::uint64_t size, std::function<void(MapStatus)> callback);
  // The mapped bytes of a range inside the mapped range; empty when not mapped.
  std::span<std::uint8_t> mapped_range(std::uint64_t offset, std::uint64_t size);
  void unmap();
  void destroy();

  std::shared_ptr<detail::BufferImpl> impl_;
};

struct TextureDescriptor {
  std::string label;
  Extent3D size;
  std::uint32_t mip_level_count = 1;
  std::uint32_t sample_count = 1;
  TextureDimension dimension = TextureDimension::D2;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::uint32_t usage = 0;
  std::vector<TextureFormat> view_formats;  // sRGB or linear twins for views
};

struct TextureViewDescriptor {
  std::string label;
  TextureFormat format = TextureFormat::Undefined;  // undefined: the texture's
  std::optional<ViewDimension> dimension;
  TextureAspect aspect = TextureAspect::All;
  std::uint32_t base_mip_level = 0;
  std::optional<std::uint32_t> mip_level_count;
  std::uint32_t base_array_layer = 0;
  std::optional<std::uint32_t> array_layer_count;
};

class Texture {
 public:
  TextureView create_view(const TextureViewDescriptor& descriptor = {}) const;
  const TextureDescriptor& descriptor() const;
  bool valid() const;
  void destroy();

  std::shared_ptr<detail::TextureImpl> impl_;
};

class TextureView {
 public:
  bool valid() const;
  std::shared_ptr<detail::TextureViewImpl> impl_;
};

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0;
  float lod_max_clamp = 32;
  CompareFunction compare = CompareFunction::Undefined;
  std::uint16_t max_anisotropy = 1;
};

class Sampler {
 public:
  bool valid() const;
  std::shared_ptr<detail::SamplerImpl> impl_;
};

// ---- Binding ---------------------------------------------------------------

struct BufferBindingLayout {
  BufferBindingType type = BufferBindingType::Uniform;
  bool has_dynamic_offset = false;
  std::uint64_t min_binding_size = 0;
};
struct SamplerBindingLayout {
  SamplerBindingType type = SamplerBindingType::Filtering;
};
struct TextureBindingLayout {
  TextureSampleType sample_type = TextureSampleType::Float;
  ViewDimension view_dimension = ViewDimension::D2;
  bool multisampled = false;
};
struct StorageTextureBindingLayout {
  StorageAccess access = StorageAccess::WriteOnly;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  ViewDimension view_dimension = ViewDimension::D2;
};

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  std::uint32_t visibility = 0;
  std::optional<BufferBindingLayout> buffer;
  std::optional<SamplerBindingLayout> sampler;
  std::optional<TextureBindingLayout> texture;
  std::optional<StorageTextureBindingLayout> storage_texture;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

class BindGroupLayout {
 public:
  bool valid() const;
  std::shared_ptr<detail::BindGroupLayoutImpl> impl_;
};

struct PipelineLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayout> bind_group_layouts;
};

class PipelineLayout {
 public:
  bool valid() const;
  std::shared_ptr<detail::PipelineLayoutImpl> impl_;
};

struct BindGroupEntry {
  std::uint32_t binding = 0;
  Buffer buffer;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> size;  // none: to the end of the buffer
  Sampler sampler;
  TextureView texture_view;
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

class BindGroup {
 public:
  bool valid() const;
  std::shared_ptr<detail::BindGroupImpl> impl_;
};

// ---- Shaders and pipelines -------------------------------------------------

enum class ConstantType : std::uint8_t { F32, I32, U32, Bool };

// A pipeline-overridable constant of a module: the name pipelines set it by
// and the specialisation constant it is in the SPIR-V.
struct OverrideConstant {
  std::string name;
  std::uint32_t id = 0;
  ConstantType type = ConstantType::F32;
  bool required = false;  // no default: every pipeline must set it
};

// Values for a stage's overridable constants, by name.
using PipelineConstants = std::vector<std::pair<std::string, double>>;

// Turns the constants a pipeline sets into (specialisation id, 32 bits) for
// every constant of the module; returns the problem, or empty.
using SpecializeConstants =
    std::function<std::string(const PipelineConstants&, std::vector<std::pair<std::uint32_t, std::uint32_t>>&)>;

// The smallest buffer range a shader reads through one of its buffer
// bindings: the size of the variable's type (with one element for a
// runtime-sized array).
struct BufferBindingMinimum {
  std::uint32_t group = 0;
  std::uint32_t binding = 0;
  std::uint64_t size = 0;
  std::string name;  // the shader's name for the variable
};

struct ShaderModuleDescriptor {
  std::string label;
  std::vector<std::uint32_t> spirv;
  std::vector<OverrideConstant> overrides;
  // Set where constants depend on each other; replaces the by-name mapping.
  SpecializeConstants specialize;
  // What each buffer binding needs. A pipeline carries these into its
  // layout: it refuses a layout entry whose declared minimum is smaller,
  // bind groups made with that layout refuse a smaller buffer range, and a
  // draw or dispatch refuses a group bound before the pipeline existed that
  // holds one.
  std::vector<BufferBindingMinimum> buffer_minimums;
  // The inter-stage locations the module's entry point uses: one past the
  // highest location a vertex stage writes or a fragment stage reads.
  // Pipelines check it against Limits::max_inter_stage_shader_variables.
  std::uint32_t inter_stage_variables = 0;
};

class ShaderModule {
 public:
  bool valid() const;
  std::shared_ptr<detail::ShaderModuleImpl> impl_;
};

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x4;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};
struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
  std::vector<VertexAttribute> attributes;
};
struct VertexState {
  ShaderModule module;
  std::string entry_point = "main";
  std::vector<VertexBufferLayout> buffers;
  PipelineConstants constants;
};
struct BlendComponent {
  BlendOperation operation = BlendOperation::Add;
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
};
struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};
namespace ColorWrite {
enum : std::uint32_t { Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15 };
}
struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;
  std::uint32_t write_mask = ColorWrite::All;
};
struct FragmentState {
  ShaderModule module;
  std::string entry_point = "main";
  std::vector<ColorTargetState> targets;
  PipelineConstants constants;
};
struct PrimitiveState {
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  std::optional<IndexFormat> strip_index_format;
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
  bool unclipped_depth = false;
};
struct StencilFaceState {
  CompareFunction compare = CompareFunction::Always;
  StencilOperation fail_op = StencilOperation::Keep;
  StencilOperation depth_fail_op = StencilOperation::Keep;
  StencilOperation pass_op = StencilOperation::Keep;
};
struct DepthStencilState {
  TextureFormat format = TextureFormat::Depth32Float;
  bool depth_write_enabled = false;
  CompareFunction depth_compare = CompareFunction::Always;
  StencilFaceState stencil_front;
  StencilFaceState stencil_back;
  std::uint32_t stencil_read_mask = 0xFFFFFFFF;
  std::uint32_t stencil_write_mask = 0xFFFFFFFF;
  std::int32_t depth_bias = 0;
  float depth_bias_slope_scale = 0;
  float depth_bias_clamp = 0;
};
struct MultisampleState {
  std::uint32_t count = 1;
  std::uint32_t mask = 0xFFFFFFFF;
  bool alpha_to_coverage_enabled = false;
};
struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  VertexState vertex;
  PrimitiveState primitive;
  std::optional<DepthStencilState> depth_stencil;
  MultisampleState multisample;
  std::optional<FragmentState> fragment;
};

class RenderPipeline {
 public:
  bool valid() const;
  std::shared_ptr<detail::RenderPipelineImpl> impl_;
};

struct ComputePipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ShaderModule module;
  std::string entry_point = "main";
  PipelineConstants constants;
};

class ComputePipeline {
 public:
  bool valid() const;
  std::shared_ptr<detail::ComputePipelineImpl> impl_;
};

struct QuerySetDescriptor {
  std::string label;
  std::uint32_t count = 0;  // timestamp queries
};

class QuerySet {
 public:
  bool valid() const;
  std::uint32_t count() const;
  std::shared_ptr<detail::QuerySetImpl> impl_;
};

// ---- Commands --------------------------------------------------------------

struct RenderPassColorAttachment {
  TextureView view;
  TextureView resolve_target;
  LoadOp load_op = LoadOp::Clear;
  StoreOp store_op = StoreOp::Store;
  Color clear_value;
};
struct RenderPassDepthStencilAttachment {
  TextureView view;
  LoadOp depth_load_op = LoadOp::Clear;
  StoreOp depth_store_op = StoreOp::Store;
  float depth_clear_value = 1.0f;
  bool depth_read_only = false;
  LoadOp stencil_load_op = LoadOp::Clear;
  StoreOp stencil_store_op = StoreOp::Store;
  std::uint32_t stencil_clear_value = 0;
};
struct PassTimestampWrites {
  QuerySet query_set;
  std::optional<std::uint32_t> beginning;
  std::optional<std::uint32_t> end;
};
struct RenderPassDescriptor {
  std::string label;
  std::vector<RenderPassColorAttachment> color_attachments;
  std::optional<RenderPassDepthStencilAttachment> depth_stencil_attachment;
  std::optional<PassTimestampWrites> timestamp_writes;
};
struct ComputePassDescriptor {
  std::string label;
  std::optional<PassTimestampWrites> timestamp_writes;
};

struct TexelCopyBufferInfo {
  Buffer buffer;
  std::uint64_t offset = 0;
  std::uint32_t bytes_per_row = 0;  // a multiple of 256 for encoder copies
  std::uint32_t rows_per_image = 0;
};
struct TexelCopyTextureInfo {
  Texture texture;
  std::uint32_t mip_level = 0;
  Origin3D origin;
  TextureAspect aspect = TextureAspect::All;
};

inline constexpr std::uint32_t kCopyBytesPerRowAlignment = 256;
// bytes_per_row rounded up to the copy alignment.
constexpr std::uint32_t padded_bytes_per_row(std::uint32_t unpadded) {
  return (unpadded + kCopyBytesPerRowAlignment - 1) / kCopyBytesPerRowAlignment * kCopyBytesPerRowAlignment;
}

class RenderPassEncoder {
 public:
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> dynamic_offsets = {});
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0,
                         std::optional<std::uint64_t> size = std::nullopt);
  void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0,
                        std::optional<std::uint64_t> size = std::nullopt);
  void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
  void set_blend_constant(const Color& color);
  void set_stencil_reference(std::uint32_t reference);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0,
            std::uint32_t first_instance = 0);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
                    std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
  void end();

  std::shared_ptr<detail::EncoderImpl> impl_;
  std::size_t pass_ = 0;
};

class ComputePassEncoder {
 public:
  void set_pipeline(const ComputePipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> dynamic_offsets = {});
  void dispatch_workgroups(std::uint32_t x, std::uint32_t y = 1, std::uint32_t z = 1);
  void end();

  std::shared_ptr<detail::EncoderImpl> impl_;
  std::size_t pass_ = 0;
};

class CommandBuffer {
 public:
  bool valid() const;
  std::shared_ptr<detail::CommandBufferImpl> impl_;
};

class CommandEncoder {
 public:
  RenderPassEncoder begin_render_pass(const RenderPassDescriptor& descriptor);
  ComputePassEncoder begin_compute_pass(const ComputePassDescriptor& descriptor = {});
  void copy_buffer_to_buffer(const Buffer& src, std::uint64_t src_offset, const Buffer& dst, std::uint64_t dst_offset,
                             std::uint64_t size);
  void copy_buffer_to_texture(const TexelCopyBufferInfo& src, const TexelCopyTextureInfo& dst, const Extent3D& size);
  void copy_texture_to_buffer(const TexelCopyTextureInfo& src, const TexelCopyBufferInfo& dst, const Extent3D& size);
  void copy_texture_to_texture(const TexelCopyTextureInfo& src, const TexelCopyTextureInfo& dst, const Extent3D& size);
  void clear_buffer(const Buffer& buffer, std::uint64_t offset = 0, std::optional<std::uint64_t> size = std::nullopt);
  void write_timestamp(const QuerySet& set, std::uint32_t index);
  void resolve_query_set(const QuerySet& set, std::uint32_t first, std::uint32_t count, const Buffer& dst,
                         std::uint64_t offset);
  CommandBuffer finish();

  std::shared_ptr<detail::EncoderImpl> impl_;
};

struct TexelCopyBufferLayout {
  std::uint64_t offset = 0;
  std::uint32_t bytes_per_row = 0;  // any value for queue writes
  std::uint32_t rows_per_image = 0;
};

class Queue {
 public:
  void submit(std::span<const CommandBuffer> buffers);
  void submit(const CommandBuffer& buffer) { submit(std::span<const CommandBuffer>(&buffer, 1)); }
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data);
  void write_texture(const TexelCopyTextureInfo& dst, std::span<const std::uint8_t> data,
                     const TexelCopyBufferLayout& layout, const Extent3D& size);
  // Nanoseconds per timestamp tick.
  float timestamp_period() const;

  std::shared_ptr<detail::DeviceImpl> impl_;
};

class Device {
 public:
  const Features& features() const;
  const Limits& limits() const;
  const AdapterInfo& adapter_info() const;
  Queue queue() const;

  Buffer create_buffer(const BufferDescriptor& descriptor);
  Texture create_texture(const TextureDescriptor& descriptor);
  Sampler create_sampler(const SamplerDescriptor& descriptor = {});
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor);
  PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor);
  BindGroup create_bind_group(const BindGroupDescriptor& descriptor);
  ShaderModule create_shader_module(const ShaderModuleDescriptor& descriptor);
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor);
  ComputePipeline create_compute_pipeline(const ComputePipelineDescriptor& descriptor);
  QuerySet create_query_set(const QuerySetDescriptor& descriptor);
  CommandEncoder create_command_encoder(const std::string& label = {});

  // Runs finished work's callbacks (buffer maps); with `wait`, first waits
  // until all submitted work is done. Returns true when nothing is in flight.
  bool poll(bool wait);

  void push_error_scope(ErrorFilter filter);
  std::optional<GpuError> pop_error_scope();
  void set_uncaptured_error_callback(std::function<void(const GpuError&)> callback);
  void set_device_lost_callback(std::function<void(LostReason, const std::string&)> callback);

  AllocatorReport allocator_report() const;

  // For tests of the error paths: the next allocation fails as out of memory;
  // the device is marked lost.
  void inject_out_of_memory();
  void inject_device_lost(const std::string& message);
  void destroy();

  std::shared_ptr<detail::DeviceImpl> impl_;
  // Shared by the copies the program holds: when the last one goes, the
  // device waits for its work and lets go of what the work kept alive.
  std::shared_ptr<detail::DeviceOwner> owner_;
};

}  // namespace rw_gpu
