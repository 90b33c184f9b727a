#include "impl.hpp"

namespace rw_gpu {

namespace {
struct FormatInfo {
  const char* name;
  VkFormat vk;
  std::uint32_t bytes;  // per texel or per block
  std::uint32_t block;
  bool depth, stencil, srgb;
};

const FormatInfo& info(TextureFormat f) {
  static const FormatInfo table[] = {
      {"Undefined", VK_FORMAT_UNDEFINED, 0, 1, false, false, false},
      {"R8Unorm", VK_FORMAT_R8_UNORM, 1, 1, false, false, false},
      {"Rg8Unorm", VK_FORMAT_R8G8_UNORM, 2, 1, false, false, false},
      {"Rgba8Unorm", VK_FORMAT_R8G8B8A8_UNORM, 4, 1, false, false, false},
      {"Rgba8UnormSrgb", VK_FORMAT_R8G8B8A8_SRGB, 4, 1, false, false, true},
      {"Bgra8Unorm", VK_FORMAT_B8G8R8A8_UNORM, 4, 1, false, false, false},
      {"Bgra8UnormSrgb", VK_FORMAT_B8G8R8A8_SRGB, 4, 1, false, false, true},
      {"Rgb10a2Unorm", VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4, 1, false, false, false},
      {"R16Float", VK_FORMAT_R16_SFLOAT, 2, 1, false, false, false},
      {"Rg16Float", VK_FORMAT_R16G16_SFLOAT, 4, 1, false, false, false},
      {"Rgba16Float", VK_FORMAT_R16G16B16A16_SFLOAT, 8, 1, false, false, false},
      {"R32Float", VK_FORMAT_R32_SFLOAT, 4, 1, false, false, false},
      {"Rg32Float", VK_FORMAT_R32G32_SFLOAT, 8, 1, false, false, false},
      {"Rgba32Float", VK_FORMAT_R32G32B32A32_SFLOAT, 16, 1, false, false, false},
      {"R32Uint", VK_FORMAT_R32_UINT, 4, 1, false, false, false},
      {"Rgba8Uint", VK_FORMAT_R8G8B8A8_UINT, 4, 1, false, false, false},
      {"Rgba32Uint", VK_FORMAT_R32G32B32A32_UINT, 16, 1, false, false, false},
      {"Depth16Unorm", VK_FORMAT_D16_UNORM, 2, 1, true, false, false},
      {"Depth32Float", VK_FORMAT_D32_SFLOAT, 4, 1, true, false, false},
      {"Depth24Plus", VK_FORMAT_D32_SFLOAT, 4, 1, true, false, false},
      {"Depth24PlusStencil8", VK_FORMAT_D32_SFLOAT_S8_UINT, 4, 1, true, true, false},
      {"Bc1RgbaUnorm", VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 8, 4, false, false, false},
      {"Bc1RgbaUnormSrgb", VK_FORMAT_BC1_RGBA_SRGB_BLOCK, 8, 4, false, false, true},
      {"Bc2RgbaUnorm", VK_FORMAT_BC2_UNORM_BLOCK, 16, 4, false, false, false},
      {"Bc2RgbaUnormSrgb", VK_FORMAT_BC2_SRGB_BLOCK, 16, 4, false, false, true},
      {"Bc3RgbaUnorm", VK_FORMAT_BC3_UNORM_BLOCK, 16, 4, false, false, false},
      {"Bc3RgbaUnormSrgb", VK_FORMAT_BC3_SRGB_BLOCK, 16, 4, false, false, true},
      {"Bc4RUnorm", VK_FORMAT_BC4_UNORM_BLOCK, 8, 4, false, false, false},
      {"Bc5RgUnorm", VK_FORMAT_BC5_UNORM_BLOCK, 16, 4, false, false, false},
      {"Bc7RgbaUnorm", VK_FORMAT_BC7_UNORM_BLOCK, 16, 4, false, false, false},
      {"Bc7RgbaUnormSrgb", VK_FORMAT_BC7_SRGB_BLOCK, 16, 4, false, false, true},
  };
  return table[static_cast<std::size_t>(f)];
}
}  // namespace

const char* format_name(TextureFormat f) { return info(f).name; }
bool is_depth(TextureFormat f) { return info(f).depth; }
bool has_stencil(TextureFormat f) { return info(f).stencil; }
bool is_block_compressed(TextureFormat f) { return info(f).block == 4; }
bool is_srgb(TextureFormat f) { return info(f).srgb; }
bool is_uint(TextureFormat f) {
  return f == TextureFormat::R32Uint || f == TextureFormat::Rgba8Uint || f == TextureFormat::Rgba32Uint;
}
std::uint32_t block_bytes(TextureFormat f) { return info(f).bytes; }
std::uint32_t block_size(TextureFormat f) { return info(f).block; }

RenderTargetCost render_target_byte_cost(TextureFormat f) {
  // WebGPU's render target pixel byte costs: 8-bit formats of four channels
  // count 8 bytes, as the drivers keep them wider inside.
  switch (f) {
    case TextureFormat::R8Unorm: return {1, 1};
    case TextureFormat::Rg8Unorm: return {2, 1};
    case TextureFormat::Rgba8Unorm:
    case TextureFormat::Rgba8UnormSrgb:
    case TextureFormat::Bgra8Unorm:
    case TextureFormat::Bgra8UnormSrgb: return {8, 1};
    case TextureFormat::Rgb10a2Unorm: return {8, 4};
    case TextureFormat::R16Float: return {2, 2};
    case TextureFormat::Rg16Float: return {4, 2};
    case TextureFormat::Rgba16Float: return {8, 2};
    case TextureFormat::R32Float: return {4, 4};
    case TextureFormat::Rg32Float: return {8, 4};
    case TextureFormat::Rgba32Float: return {16, 4};
    case TextureFormat::R32Uint: return {4, 4};
    case TextureFormat::Rgba8Uint: return {4, 1};
    case TextureFormat::Rgba32Uint: return {16, 4};
    default: return {0, 1};
  }
}

namespace detail {

VkFormat vk_format(TextureFormat f) { return info(f).vk; }

VkImageAspectFlags aspect_of(TextureFormat f, TextureAspect a) {
  if (!is_depth(f)) return VK_IMAGE_ASPECT_COLOR_BIT;
  switch (a) {
    case TextureAspect::DepthOnly: return VK_IMAGE_ASPECT_DEPTH_BIT;
    case TextureAspect::StencilOnly: return VK_IMAGE_ASPECT_STENCIL_BIT;
    case TextureAspect::All: break;
  }
  return has_stencil(f) ? VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT : VK_IMAGE_ASPECT_DEPTH_BIT;
}

VkCompareOp vk_compare(CompareFunction c) {
  switch (c) {
    case CompareFunction::Never: return VK_COMPARE_OP_NEVER;
    case CompareFunction::Less: return VK_COMPARE_OP_LESS;
    case CompareFunction::Equal: return VK_COMPARE_OP_EQUAL;
    case CompareFunction::LessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareFunction::Greater: return VK_COMPARE_OP_GREATER;
    case CompareFunction::NotEqual: return VK_COMPARE_OP_NOT_EQUAL;
    case CompareFunction::GreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CompareFunction::Undefined:
    case CompareFunction::Always: return VK_COMPARE_OP_ALWAYS;
  }
  return VK_COMPARE_OP_ALWAYS;
}

VkSampleCountFlagBits vk_samples(std::uint32_t n) {
  switch (n) {
    case 2: return VK_SAMPLE_COUNT_2_BIT;
    case 4: return VK_SAMPLE_COUNT_4_BIT;
    case 8: return VK_SAMPLE_COUNT_8_BIT;
    case 16: return VK_SAMPLE_COUNT_16_BIT;
    default: return VK_SAMPLE_COUNT_1_BIT;
  }
}

std::string vk_result_text(VkResult r) {
  switch (r) {
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "out of host memory";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "out of device memory";
    case VK_ERROR_INITIALIZATION_FAILED: return "initialisation failed";
    case VK_ERROR_DEVICE_LOST: return "device lost";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "feature not present";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "extension not present";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "incompatible driver";
    case VK_ERROR_LAYER_NOT_PRESENT: return "layer not present";
    case VK_ERROR_FORMAT_NOT_SUPPORTED: return "format not supported";
    default: return "Vulkan result " + std::to_string(static_cast<int>(r));
  }
}

}  // namespace detail
}  // namespace rw_gpu
