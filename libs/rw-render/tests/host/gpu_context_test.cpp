#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "gpu_fixture.hpp"
#include "rw/render/host/gpu.hpp"
#include "rw/render/host/perf.hpp"

namespace {

using namespace rw_render;
using gpu::DisplayHdr;
using gpu::HdrLevels;
using gpu::HdrOutput;

TEST(GpuOpening, RequiredLimitsFollowTheAdapter) {
  rw_gpu::Limits adapter;
  adapter.max_texture_dimension_2d = 16384;
  adapter.max_storage_buffers_per_shader_stage = 4;
  auto l = gpu::required_limits(adapter);
  EXPECT_EQ(l.max_texture_dimension_2d, 16384u);
  EXPECT_EQ(l.max_storage_buffers_per_shader_stage, 4u);
  adapter.max_storage_buffers_per_shader_stage = 31;
  l = gpu::required_limits(adapter);
  EXPECT_EQ(l.max_storage_buffers_per_shader_stage, 8u);
  EXPECT_EQ(l.max_texture_dimension_1d, 2048u);
  EXPECT_EQ(l.max_uniform_buffer_binding_size, 16384u);
  EXPECT_EQ(l.max_inter_stage_shader_variables, 15u);
  EXPECT_EQ(l.max_color_attachments, 4u);
  EXPECT_EQ(l.max_compute_workgroup_storage_size, 16352u);
}

TEST(GpuOpening, FeaturesAskForTimestampsOnlyWhenProfiling) {
  rw_gpu::Features all{true, true, true, true, true};
  auto f = gpu::required_features(all, false);
  EXPECT_TRUE(f.texture_compression_bc);
  EXPECT_FALSE(f.timestamp_query || f.timestamp_query_inside_encoders || f.timestamp_query_inside_passes);
  EXPECT_FALSE(f.depth_clip_control);
  f = gpu::required_features(all, true);
  EXPECT_TRUE(f.timestamp_query && f.timestamp_query_inside_encoders && f.timestamp_query_inside_passes);
  f = gpu::required_features(rw_gpu::Features{}, true);
  EXPECT_FALSE(f.texture_compression_bc || f.timestamp_query);
}

TEST(HdrChoice, ParseOutput) {
  EXPECT_EQ(HdrOutput::parse(" Auto "), HdrOutput::Auto);
  EXPECT_EQ(HdrOutput::parse("ON"), HdrOutput::On);
  EXPECT_EQ(HdrOutput::parse("off"), HdrOutput::Off);
  for (const char* bad : {"1", "true", "", "o n"}) EXPECT_FALSE(HdrOutput::parse(bad).has_value()) << bad;
}

TEST(HdrChoice, DisplayLevels) {
  EXPECT_EQ(HdrLevels::of_display({1000.0f, std::nullopt, std::nullopt}, 200), (HdrLevels{200, 1000}));
  EXPECT_EQ(HdrLevels::of_display({1000.0f, 600.0f, std::nullopt}, 200), (HdrLevels{200, 600}));
  EXPECT_EQ(HdrLevels::of_display({100.0f, std::nullopt, std::nullopt}, 200), (HdrLevels{200, 200}));
  EXPECT_EQ(HdrLevels::of_display({std::nullopt, std::nullopt, 4.0f}, 200), (HdrLevels{200, 800}));
  EXPECT_EQ(HdrLevels::of_display({std::nullopt, std::nullopt, 1.0f}, 200), (HdrLevels{200, 200}));
  const float inf = std::numeric_limits<float>::infinity();
  for (float white : {0.0f, -1.0f, inf, std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(HdrLevels::of_display({}, white).paper_white, 200.0f) << white;
  // A reading that is not finite falls through to the headroom.
  EXPECT_EQ(HdrLevels::of_display({inf, std::nullopt, 2.0f}, 100), (HdrLevels{100, 200}));
}

TEST(DeviceErrors, MessagesAndCodes) {
  auto [oom, c1] = gpu::device_error_report({rw_gpu::ErrorType::OutOfMemory, "whatever"});
  EXPECT_EQ(oom, "environment: GPU out of memory (rw-gpu reported Out of Memory)");
  EXPECT_EQ(c1, 87);
  auto [bad, c2] = gpu::device_error_report({rw_gpu::ErrorType::Validation, "buffer: usage is empty"});
  EXPECT_EQ(bad, "rw-gpu error: buffer: usage is empty");
  EXPECT_EQ(c2, 101);
  EXPECT_EQ(gpu::device_error_report({rw_gpu::ErrorType::Internal, "x"}).second, 101);
  const auto lost = gpu::device_lost_report(rw_gpu::LostReason::Unknown, "gone");
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->first, "environment: GPU device lost (Unknown): gone");
  EXPECT_EQ(lost->second, 88);
  EXPECT_FALSE(gpu::device_lost_report(rw_gpu::LostReason::Destroyed, "bye").has_value());
}

TEST(GpuProbe, LineListsTheFiveLargestGroups) {
  constexpr std::uint64_t MiB = 1048576;
  rw_gpu::AllocatorReport r;
  r.allocations = {{"b", 2 * MiB, false}, {"a", MiB, true}, {"a", MiB, true}, {"c", MiB / 2, false},
                   {"d", MiB / 4, false}, {"e", MiB / 4, false}, {"f", MiB / 8, false}};
  r.total_allocated = 6 * MiB + MiB / 8;
  r.total_reserved = 6 * MiB;
  const std::string line = perf::probe_line(12, &r, {1, 2, 3, 4});
  EXPECT_EQ(line,
            "[gpu-probe] t=12 allocated=6.1MB reserved=6.0MB blocks=7 hd_textures=1 hd_models=2 converted=3 raw=4 "
            "top: ax2=2MB, bx1=2MB, cx1=0.5MB, dx1=0.25MB, ex1=0.25MB");
  EXPECT_EQ(perf::probe_line(3, nullptr, {}), "[gpu-probe] t=3 no allocator report");
}

TEST(Diagnostics, CountersReadWhatTheFrameWrote) {
  EXPECT_EQ(perf::decal_order_stats(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
  EXPECT_FALSE(perf::ground_light_state().has_value());
  perf::record_ao_draws(3);
  perf::record_cull_draws(4, 5);
  perf::record_water_draws({1, 2, 3});
  perf::record_decal_order(7, 9);
  perf::record_precipitation_clock(2.5f);
  perf::record_ambient_gather({1, 2, 3});
  perf::record_ground_light({{0.5f, 0.25f, 0, 1}});
  EXPECT_EQ(perf::ao_draw_stats(), 3u);
  EXPECT_EQ(perf::cull_draw_stats(), (std::pair<std::uint32_t, std::uint32_t>{4, 5}));
  EXPECT_EQ(perf::water_draw_stats(), (std::array<std::uint32_t, 3>{1, 2, 3}));
  EXPECT_EQ(perf::decal_order_stats(), (std::pair<std::uint32_t, std::uint32_t>{7, 9}));
  EXPECT_EQ(perf::precipitation_clock(), 2.5f);
  EXPECT_EQ(perf::ambient_gather()[2], 3);
  EXPECT_EQ(perf::ground_light_state(), (perf::GroundLightState{{0.5f, 0.25f, 0, 1}}));
}

TEST(LightMapWorker, SendsItsBytesOnce) {
  auto rx = gpu::start_light_map_worker([] { return std::vector<std::uint8_t>{1, 2, 3}; });
  auto got = rx.recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got.value, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(rx.recv().status, rw_core::RecvStatus::Closed);
}

// Whether a thread of this process carries the name.
bool thread_named(const std::string& name) {
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string line;
    if (std::getline(comm, line) && line == name) found = true;
  }
  closedir(dir);
  return found;
}

using GpuContextFixture = host_test::GpuContextTest;

TEST_F(GpuContextFixture, OpensTheDeviceAndSharesTheCacheWithClones) {
  EXPECT_EQ(ctx_->device.limits().max_texture_dimension_2d, ctx_->adapter.limits().max_texture_dimension_2d);
  EXPECT_EQ(ctx_->device.limits().max_inter_stage_shader_variables, 15u);
  EXPECT_EQ(ctx_->has_bc(), ctx_->adapter.features().texture_compression_bc);
  EXPECT_FALSE(ctx_->device.features().timestamp_query);
  EXPECT_NE(ctx_->adapter_description().find("back end Vulkan"), std::string::npos);
  const gpu::GpuContext clone = *ctx_;
  EXPECT_EQ(clone.cached_pipelines(rw_gpu::TextureFormat::Rgba8UnormSrgb, 4), nullptr);
  // The cache holds the renderer's pipeline sets; any shared value stands in here.
  auto set = std::shared_ptr<gpu::Pipelines>(reinterpret_cast<gpu::Pipelines*>(new int(1)),
                                             [](gpu::Pipelines* p) { delete reinterpret_cast<int*>(p); });
  ctx_->cache_pipelines(rw_gpu::TextureFormat::Rgba8UnormSrgb, 4, set);
  EXPECT_EQ(clone.cached_pipelines(rw_gpu::TextureFormat::Rgba8UnormSrgb, 4), set);
  EXPECT_EQ(clone.cached_pipelines(rw_gpu::TextureFormat::Rgba8UnormSrgb, 1), nullptr);
  EXPECT_EQ(clone.pipeline_cache->entries.begin()->first.first, "Rgba8UnormSrgb");
}

TEST(GpuProbeThread, StartsOnlyForAPositivePeriod) {
  for (const char* bad : {"0", "abc", "-5"}) {
    ::setenv("EMBERLANE_GPU_PROBE", bad, 1);
    auto ctx = host_test::open_context();
    if (!ctx) GTEST_SKIP() << "no GPU adapter";
    EXPECT_FALSE(thread_named("gpu-probe")) << bad;
  }
  ::setenv("EMBERLANE_GPU_PROBE", "+10", 1);
  auto ctx = host_test::open_context();
  ASSERT_TRUE(ctx.has_value());
  EXPECT_TRUE(thread_named("gpu-probe"));
  ::unsetenv("EMBERLANE_GPU_PROBE");
}

// The device-error paths end the process: each runs in a child.
void open_and(void (*act)(rw_gpu::Device&)) {
  auto ctx = gpu::GpuContext::create();
  if (!ctx.ok() || !ctx->has_value()) std::_Exit(3);
  act((*ctx)->device);
}

class DeviceErrorExit : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto ctx = host_test::open_context();
    if (!ctx) GTEST_SKIP() << "no GPU adapter";
  }
};

TEST_F(DeviceErrorExit, OutOfMemoryEndsWith87) {
  EXPECT_EXIT(
      {
        gpu::exit_on_device_errors();
        open_and([](rw_gpu::Device& d) {
          d.inject_out_of_memory();
          d.create_buffer({"big", 1024, rw_gpu::BufferUsage::Storage, false});
        });
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(87), "environment: GPU out of memory \\(rw-gpu reported Out of Memory\\)");
}

TEST_F(DeviceErrorExit, DeviceLossEndsWith88) {
  EXPECT_EXIT(
      {
        gpu::exit_on_device_errors();
        open_and([](rw_gpu::Device& d) { d.inject_device_lost("the test let it go"); });
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(88), "environment: GPU device lost \\(Unknown\\): the test let it go");
}

TEST_F(DeviceErrorExit, ValidationErrorEndsWith101) {
  EXPECT_EXIT(
      {
        gpu::exit_on_device_errors();
        open_and([](rw_gpu::Device& d) { d.create_buffer({"no usage", 16, 0, false}); });
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(101), "rw-gpu error: .*no usage");
}

TEST_F(DeviceErrorExit, DestroyingTheDeviceIsNoError) {
  EXPECT_EXIT(
      {
        gpu::exit_on_device_errors();
        open_and([](rw_gpu::Device& d) { d.destroy(); });
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DeviceErrorExit, WithoutTheSwitchNothingEnds) {
  EXPECT_EXIT(
      {
        open_and([](rw_gpu::Device& d) { d.inject_device_lost("unheard"); });
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DeviceErrorExit, FirstHookTakesOverAndASecondIsIgnored) {
  EXPECT_EXIT(
      {
        gpu::exit_on_device_errors();
        gpu::set_device_error_hook([](const std::string& message, std::int32_t code) {
          std::fprintf(stderr, "first hook saw %d: %s\n", code, message.c_str());
          return true;
        });
        gpu::set_device_error_hook([](const std::string&, std::int32_t) {
          std::fprintf(stderr, "second hook\n");
          return false;
        });
        open_and([](rw_gpu::Device& d) { d.inject_device_lost("saved"); });
        std::fprintf(stderr, "still running\n");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "first hook saw 88: environment: GPU device lost \\(Unknown\\): saved\nstill running");
}

TEST_F(DeviceErrorExit, HookAnsweringFalseEnds) {
  EXPECT_EXIT(
      {
        gpu::exit_on_device_errors();
        gpu::set_device_error_hook([](const std::string&, std::int32_t) { return false; });
        open_and([](rw_gpu::Device& d) { d.inject_device_lost("not saved"); });
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(88), "not saved");
}

}  // namespace
