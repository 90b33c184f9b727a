// C++ mirrors of the uniform blocks the renderer's shaders declare, byte for
// byte (std140-compatible: every field is a 16-byte row or packs within one).
// A test compares their sizes and offsets with the shader front end's
// reflection of the composed texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rw_render::shaders {

using Vec4f = std::array<float, 4>;
using Vec2f = std::array<float, 2>;
using Mat4f = std::array<float, 16>;  // column-major
using Vec4u = std::array<std::uint32_t, 4>;

// The frame uniform (group 0 binding 0 of every scene pass).
struct FrameUniform {
  Mat4f view_proj;
  Mat4f light_vp;
  Vec4f sun_dir;
  Vec4f ambient;
  Vec4f directed;
  Vec4f map_sun;
  Vec4f map_sky;
  Vec4f terrain;
  Vec4f terrain2;
  Vec4f ground;
  Vec4f eye;
  Vec4f fog_colour;
  Vec4f fog_a;
  Vec4f fog_b;
  Vec4f sky_sun;
  Vec4f sky_moon;
  Vec4f sun_colour;
  Vec4f sky_misc;
  Vec4f cam_right;
  Vec4f cam_up;
  Vec4f cam_forward;
  Vec4f cloud_sun;
  Vec4f cloud_moon;
  Vec4f drift;
  Vec4f cloud_shadow;
  Vec4f cloud_deck;
  Vec4f wind;
  Vec4f wind_gust;
  Vec4f gushes[4];
  Vec4f light_pos[64];
  Vec4f light_colour[64];
  Vec4f bounce;
  Vec4f exposure;
  Vec4f shafts;
  Vec4f reflection;
  Vec4f weather;
  Vec4f classic;
  Vec4f sky_layer;
  Vec4f look;
  Vec4f post;
};
static_assert(sizeof(FrameUniform) == 2800);
static_assert(offsetof(FrameUniform, light_pos) == 608);
static_assert(offsetof(FrameUniform, post) == 2784);

// One material's uniform (the object shader's group 1 binding 2).
struct MaterialUniform {
  Vec4f color;
  Vec2f uv_scale;
  float alpha_cut;
  float fog_mode;
  Vec4f shading;
  Vec4f sway;
  Vec4f swing;
  Vec4f specular;
  Vec4f normal;
};
static_assert(sizeof(MaterialUniform) == 112);

// One face slot; the face-slot uniform (group 2 binding 6) holds eight.
struct FaceSlotUniform {
  Vec4u range;
  Vec4f mouth;
  Vec4f down;
  Vec4f eye_left;
  Vec4f eye_right;
  Vec4f lid;
  Vec4f lip;
  Vec4f head;
};
static_assert(sizeof(FaceSlotUniform) == 128);
inline constexpr std::size_t kFaceSlots = 8;

// The sky view (the sky shader's group 1 binding 0): the view basis scaled
// by the half view angles' tangents; forward.w picks what the sky draws.
struct SkyViewUniform {
  Vec4f right;
  Vec4f up;
  Vec4f forward;
};
static_assert(sizeof(SkyViewUniform) == 48);

}  // namespace rw_render::shaders
