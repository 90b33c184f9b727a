// A GPU context per test. When EMBERLANE_GPU_REQUIRED is "1" (as in CI) a
// machine without an adapter fails the test instead of skipping it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "rw/render/host/gpu.hpp"

namespace host_test {

// Set once a test has opened a device to draw with (see leak_check.cpp).
extern bool g_device_opened;

inline std::optional<rw_render::gpu::GpuContext> open_context() {
  auto ctx = rw_render::gpu::GpuContext::create();
  if (!ctx.ok()) {
    ADD_FAILURE() << ctx.error().display();
    return std::nullopt;
  }
  return std::move(*ctx);
}

class GpuContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = open_context();
    if (!ctx_) {
      const char* required = std::getenv("EMBERLANE_GPU_REQUIRED");
      if (required != nullptr && std::string(required) == "1") FAIL() << "no GPU adapter found";
      GTEST_SKIP() << "no GPU adapter";
    }
    g_device_opened = true;
    device_ = ctx_->device;
    queue_ = ctx_->queue;
    device_.push_error_scope(rw_gpu::ErrorFilter::Validation);
  }
  void TearDown() override {
    if (ctx_) {
      const auto e = device_.pop_error_scope();
      EXPECT_FALSE(e.has_value()) << e->message;
    }
  }

  rw_gpu::Texture texture(std::uint32_t w, std::uint32_t h, rw_gpu::TextureFormat format, std::uint32_t usage,
                          std::uint32_t samples = 1) {
    rw_gpu::TextureDescriptor d;
    d.label = "test target";
    d.size = {w, h, 1};
    d.format = format;
    d.sample_count = samples;
    d.usage = usage;
    return device_.create_texture(d);
  }

  std::optional<rw_render::gpu::GpuContext> ctx_;
  rw_gpu::Device device_;
  rw_gpu::Queue queue_;
};

}  // namespace host_test
