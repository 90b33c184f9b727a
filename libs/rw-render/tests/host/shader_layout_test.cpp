// The C++ mirrors of the uniform blocks against the shader front end's
// reflection of the composed texts.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/render/host/shaders.hpp"
#include "rw/render/host/uniforms.hpp"

namespace {

using namespace rw_render;
using Offsets = std::vector<std::pair<std::string_view, std::size_t>>;

const rw_gpu::wgsl::StructLayout* find_struct(const rw_gpu::wgsl::Reflection& r, std::string_view name) {
  for (const auto& s : r.structs)
    if (s.name == name) return &s;
  return nullptr;
}

void expect_layout(const rw_gpu::wgsl::Reflection& r, std::string_view name, std::size_t size, const Offsets& offsets) {
  const auto* s = find_struct(r, name);
  ASSERT_NE(s, nullptr) << name;
  EXPECT_EQ(s->size, size) << name;
  ASSERT_EQ(s->members.size(), offsets.size()) << name;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_EQ(s->members[i].name, offsets[i].first) << name;
    EXPECT_EQ(s->members[i].offset, offsets[i].second) << name << "." << offsets[i].first;
  }
}

#define RW_FIELD(T, f) \
  std::pair<std::string_view, std::size_t> { #f, offsetof(T, f) }

TEST(RenderShaderLayouts, MirrorsMatchTheReflectedTexts) {
  const auto object = rw_gpu::wgsl::reflect(shaders::object_source_with(0.96f, 1.33f));
  ASSERT_TRUE(object.ok()) << object.error().display();
  using F = shaders::FrameUniform;
  expect_layout(*object, "Frame", sizeof(F),
                {RW_FIELD(F, view_proj),   RW_FIELD(F, light_vp),     RW_FIELD(F, sun_dir),    RW_FIELD(F, ambient),
                 RW_FIELD(F, directed),    RW_FIELD(F, map_sun),      RW_FIELD(F, map_sky),    RW_FIELD(F, terrain),
                 RW_FIELD(F, terrain2),    RW_FIELD(F, ground),       RW_FIELD(F, eye),        RW_FIELD(F, fog_colour),
                 RW_FIELD(F, fog_a),       RW_FIELD(F, fog_b),        RW_FIELD(F, sky_sun),    RW_FIELD(F, sky_moon),
                 RW_FIELD(F, sun_colour),  RW_FIELD(F, sky_misc),     RW_FIELD(F, cam_right),  RW_FIELD(F, cam_up),
                 RW_FIELD(F, cam_forward), RW_FIELD(F, cloud_sun),    RW_FIELD(F, cloud_moon), RW_FIELD(F, drift),
                 RW_FIELD(F, cloud_shadow), RW_FIELD(F, cloud_deck),  RW_FIELD(F, wind),       RW_FIELD(F, wind_gust),
                 RW_FIELD(F, gushes),      RW_FIELD(F, light_pos),    RW_FIELD(F, light_colour), RW_FIELD(F, bounce),
                 RW_FIELD(F, exposure),    RW_FIELD(F, shafts),       RW_FIELD(F, reflection), RW_FIELD(F, weather),
                 RW_FIELD(F, classic),     RW_FIELD(F, sky_layer),    RW_FIELD(F, look),       RW_FIELD(F, post)});
  using M = shaders::MaterialUniform;
  expect_layout(*object, "Material", sizeof(M),
                {RW_FIELD(M, color), RW_FIELD(M, uv_scale), RW_FIELD(M, alpha_cut), RW_FIELD(M, fog_mode),
                 RW_FIELD(M, shading), RW_FIELD(M, sway), RW_FIELD(M, swing), RW_FIELD(M, specular),
                 RW_FIELD(M, normal)});
  using S = shaders::FaceSlotUniform;
  expect_layout(*object, "FaceSlot", sizeof(S),
                {RW_FIELD(S, range), RW_FIELD(S, mouth), RW_FIELD(S, down), RW_FIELD(S, eye_left),
                 RW_FIELD(S, eye_right), RW_FIELD(S, lid), RW_FIELD(S, lip), RW_FIELD(S, head)});
  EXPECT_EQ(sizeof(F), 2800u);
  EXPECT_EQ(sizeof(M), 112u);
  EXPECT_EQ(sizeof(S), 128u);

  const auto sky = rw_gpu::wgsl::reflect(shaders::sky_source());
  ASSERT_TRUE(sky.ok()) << sky.error().display();
  using V = shaders::SkyViewUniform;
  expect_layout(*sky, "SkyView", sizeof(V), {RW_FIELD(V, right), RW_FIELD(V, up), RW_FIELD(V, forward)});
  const auto terrain = rw_gpu::wgsl::reflect(shaders::terrain_source());
  ASSERT_TRUE(terrain.ok()) << terrain.error().display();
  EXPECT_EQ(find_struct(*terrain, "Frame")->size, 2800u);
}

}  // namespace

namespace {

// Every entry point written so far compiles to SPIR-V.
TEST(RenderShaderLayouts, EntryPointsCompile) {
  const std::string sky = rw_render::shaders::sky_source();
  for (const char* entry : {"vs_sky", "fs_sky"}) {
    const auto compiled = rw_gpu::wgsl::compile(sky, entry);
    EXPECT_TRUE(compiled.ok()) << entry << ": " << (compiled.ok() ? "" : compiled.error().display());
  }
  const std::string terrain = rw_render::shaders::terrain_source();
  for (const char* entry : {"vs_terrain", "fs_terrain"}) {
    const auto compiled = rw_gpu::wgsl::compile(terrain, entry);
    EXPECT_TRUE(compiled.ok()) << entry << ": " << (compiled.ok() ? "" : compiled.error().display());
  }
  const std::string object = rw_render::shaders::object_source_with(0.96f, 1.33f);
  for (const char* entry : {"vs_main", "fs_main", "vs_shadow", "fs_shadow", "vs_silhouette", "fs_silhouette", "vs_mask", "fs_mask"}) {
    const auto compiled = rw_gpu::wgsl::compile(object, entry);
    EXPECT_TRUE(compiled.ok()) << entry << ": " << (compiled.ok() ? "" : compiled.error().display());
  }
}

}  // namespace
