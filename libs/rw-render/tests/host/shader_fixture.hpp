// A GPU context for drawing with the renderer's WGSL texts: shader modules
// from a text and entry point, and filled buffers.
#pragma once

#include <cstdint>
#include <string>

#include "gpu_fixture.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"

namespace host_test {

class ShaderTest : public GpuContextTest {
 protected:
  rw_gpu::ShaderModule module(const std::string& text, const char* entry) {
    auto compiled = rw_gpu::wgsl::compile(text, entry);
    if (!compiled.ok()) {
      ADD_FAILURE() << entry << ": " << compiled.error().display();
      return {};
    }
    return device_.create_shader_module(rw_gpu::wgsl::module_descriptor(**compiled, entry));
  }

  rw_gpu::Buffer buffer(const void* data, std::size_t size, std::uint32_t usage) {
    auto b = device_.create_buffer({"data", size, usage | rw_gpu::BufferUsage::CopyDst, false});
    queue_.write_buffer(b, 0, {static_cast<const std::uint8_t*>(data), size});
    return b;
  }
};

}  // namespace host_test
