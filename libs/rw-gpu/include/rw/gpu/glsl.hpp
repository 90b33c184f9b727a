// GLSL to SPIR-V, for shaders written in GLSL and for the WGSL front end's output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_gpu {

enum class GlslStage : std::uint8_t { Vertex, Fragment, Compute };

// Compiles GLSL 4.50 for Vulkan; a compile error is a Parse error whose line
// holds the compiler's messages.
rw_core::Result<std::vector<std::uint32_t>> compile_glsl(GlslStage stage, std::string_view source,
                                                          std::string_view name = "shader");

}  // namespace rw_gpu
