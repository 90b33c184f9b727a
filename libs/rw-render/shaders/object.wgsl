// The object shader: every mesh of the world, its shadow casters, the hidden
// figures' silhouettes and the sun-shaft mask.
//
// Work in progress: the material record and the group-1 bindings are in
// place; the vertex and fragment programs follow.

// How a material draws: colour, UV tiling, alpha cut and fog mode; the
// reflective shading (strength, water body, roughness, kind); the plant's
// height and self-illumination; the sway (period, crown amplitude, flutter,
// outline level); the specular map (present, exponent, strength); the normal
// map's strength.
struct Material {
    color: vec4<f32>,
    uv_scale: vec2<f32>,
    alpha_cut: f32,
    fog_mode: f32,
    shading: vec4<f32>,
    sway: vec4<f32>,
    swing: vec4<f32>,
    specular: vec4<f32>,
    normal: vec4<f32>,
};

@group(1) @binding(0) var t_diffuse: texture_2d<f32>;
@group(1) @binding(1) var s_diffuse: sampler;
@group(1) @binding(2) var<uniform> material: Material;
@group(1) @binding(3) var t_specular: texture_2d<f32>;
@group(1) @binding(4) var t_normal: texture_2d<f32>;
@group(1) @binding(5) var t_ao: texture_2d<f32>;
@group(1) @binding(6) var s_ao: sampler;

// 1: alpha becomes coverage with a one-texel ramp; 2: black sheets keep their
// alpha unchanged.
override a2c: f32 = 0.0;
// 1: a fading figure blends with its draw alpha instead of dithering.
override blend_fade: f32 = 0.0;
