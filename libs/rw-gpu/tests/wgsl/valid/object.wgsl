// An object shader in the shape the renderer composes: shared frame
// uniform, material bindings, overrides, cut-outs and several entry points.
const TONE_SATURATION: f32 = 0.96;
const SHADOW_GAIN: f32 = 1.33;
const TONE_LUMA = vec3<f32>(0.2126, 0.7152, 0.0722);
const taps: u32 = 3u;
const GROUND_SHADOW_TAPS = array<vec2<f32>, 3>(
        vec2<f32>(-0.709, -0.889),
        vec2<f32>(-2.403, 0.461),
        vec2<f32>(0.792, -2.091),
);
const WIND_GUST_SEED = 0x5A17B1E9u;

struct Frame {
  view_proj: mat4x4<f32>,
  sun_view_proj: mat4x4<f32>,
  camera: vec4<f32>,
  sun_dir: vec3<f32>,
  time: f32,
  fog: vec4<f32>,
  lights: array<vec4<f32>, 8>,
}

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
}

struct FaceSlot {
  range: vec4<u32>,
  mouth: vec4<f32>,
  down: vec4<f32>,
  eye_left: vec4<f32>,
  eye_right: vec4<f32>,
  lid: vec4<f32>,
  lip: vec4<f32>,
  head: vec4<f32>,
}

@group(0) @binding(0) var<uniform> frame: Frame;
@group(1) @binding(0) var t_diffuse: texture_2d<f32>;
@group(1) @binding(1) var s_diffuse: sampler;
@group(1) @binding(2) var<uniform> material: Material;
@group(1) @binding(3) var t_specular: texture_2d<f32>;
@group(1) @binding(4) var t_normal: texture_2d_array<f32>;
@group(1) @binding(5) var t_ao: texture_multisampled_2d<f32>;
@group(2) @binding(0) var shadow_map: texture_depth_2d;
@group(2) @binding(1) var shadow_sampler: sampler_comparison;
@group(2) @binding(2) var sky_cube: texture_cube<f32>;
@group(2) @binding(3) var env_sampler: sampler;
@group(2) @binding(4) var surface_map: texture_2d<u32>;
@group(2) @binding(6) var<uniform> faces: array<FaceSlot, 8>;

override a2c: f32 = 0.0;
override blend_fade: f32 = 0.0;

struct Instance {
  @location(3) m0: vec4<f32>,
  @location(4) m1: vec4<f32>,
  @location(5) m2: vec4<f32>,
  @location(6) m3: vec4<f32>,
  @location(7) params: vec4<f32>,
}

struct VertexOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) world: vec3<f32>,
  @location(2) normal: vec3<f32>,
  @location(3) @interpolate(flat) slot: u32,
  @location(4) params: vec4<f32>,
}

fn tone(c: vec3<f32>) -> vec3<f32> {
  let luma = dot(c, TONE_LUMA);
  return mix(vec3<f32>(luma), c, TONE_SATURATION);
}

fn ground_shadow_cover(p: vec3<f32>) -> f32 {
  var sum = 0.0;
  let texel = 1.0 / f32(textureDimensions(shadow_map).x);
  for (var i = 0u; i < taps; i += 1u) {
    let o = GROUND_SHADOW_TAPS[i] * texel;
    sum += textureSampleCompareLevel(shadow_map, shadow_sampler, p.xy + o, p.z);
  }
  return clamp(sum / f32(taps) * SHADOW_GAIN, 0.0, 1.0);
}

fn wind_hash(cell: vec2<i32>) -> u32 {
  var h = (bitcast<u32>(cell.x) * 0x9E3779B1u) ^ bitcast<u32>(cell.y);
  h = (h ^ (h >> 15u)) * WIND_GUST_SEED;
  return h ^ (h >> 13u);
}

fn bump(value: ptr<function, f32>, by: f32) {
  *value = *value + by;
}

@vertex
fn vs_main(@location(0) position: vec3<f32>, @location(1) normal: vec3<f32>, @location(2) uv: vec2<f32>,
           inst: Instance, @builtin(instance_index) index: u32) -> VertexOut {
  let model = mat4x4<f32>(inst.m0, inst.m1, inst.m2, inst.m3);
  let world = model * vec4<f32>(position, 1.0);
  var out: VertexOut;
  out.clip = frame.view_proj * world;
  out.uv = uv * material.uv_scale;
  out.world = world.xyz;
  out.normal = normalize((model * vec4<f32>(normal, 0.0)).xyz);
  out.slot = index % 8u;
  out.params = inst.params;
  let sway = material.swing.x * sin(frame.time + f32(wind_hash(vec2<i32>(world.xz)) & 255u));
  out.clip.x += sway * select(0.0, 1.0, material.sway.x > 0.0);
  return out;
}

@fragment
fn fs_main(in: VertexOut, @builtin(front_facing) front: bool) -> @location(0) vec4<f32> {
  var color = textureSample(t_diffuse, s_diffuse, in.uv) * material.color;
  if (a2c == 0.0 && color.a <= material.alpha_cut) {
    discard;
  }
  let spec = textureSample(t_specular, s_diffuse, in.uv);
  let n = textureSampleLevel(t_normal, s_diffuse, in.uv, 1, 0.0).xyz * 2.0 - 1.0;
  let ao = textureLoad(t_ao, vec2<i32>(in.clip.xy), 0).r;
  let sky = textureSample(sky_cube, env_sampler, reflect(-frame.camera.xyz, in.normal)).rgb;
  let surface = textureLoad(surface_map, vec2<u32>(in.clip.xy) % vec2<u32>(4u), 0).r;
  let face = faces[in.slot];
  var lit = color.rgb * (0.3 + max(dot(in.normal, -frame.sun_dir), 0.0)) * ao;
  lit += sky * material.shading.x + spec.rgb * material.specular.z;
  bump(&lit.x, f32(surface & 1u) * 0.01 + f32(face.range.x) * 0.0);
  let cover = ground_shadow_cover(in.world);
  let edge = fwidth(color.a);
  var alpha = color.a;
  if (a2c == 1.0) {
    alpha = clamp((color.a - material.alpha_cut) / max(edge, 0.0001) + 0.5, 0.0, 1.0);
  } else if (blend_fade == 1.0) {
    alpha = alpha * (1.0 - in.params.y);
  }
  let shade = select(vec3<f32>(0.219526, 0.323143, 0.799103), vec3<f32>(1.0, 0.0, 0.0), front);
  return vec4<f32>(tone(lit * (1.0 - cover * 0.5) + n * 0.0 + shade * 0.0), alpha);
}

@vertex
fn vs_shadow(@location(0) position: vec3<f32>, inst: Instance) -> @builtin(position) vec4<f32> {
  let model = mat4x4<f32>(inst.m0, inst.m1, inst.m2, inst.m3);
  return frame.sun_view_proj * model * vec4<f32>(position, 1.0);
}

@fragment
fn fs_shadow() {
}

@vertex
fn vs_sky(@builtin(vertex_index) vi: u32) -> @builtin(position) vec4<f32> {
  let x = f32((vi << 1u) & 2u) * 2.0 - 1.0;
  let y = f32(vi & 2u) * 2.0 - 1.0;
  return vec4<f32>(x, y, 1.0, 1.0);
}

@fragment
fn fs_depth(@builtin(position) p: vec4<f32>) -> @builtin(frag_depth) f32 {
  return p.z;
}

fn sample_through(t: texture_2d<f32>, s: sampler, uv: vec2<f32>) -> vec4<f32> {
  let tex = t;
  return textureSampleBaseClampToEdge(tex, s, uv) + textureGather(1, tex, s, uv);
}

@fragment
fn fs_mask(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {
  let smp = s_diffuse;
  return sample_through(t_diffuse, smp, uv) + textureGather(shadow_map, env_sampler, uv)
       + textureGatherCompare(shadow_map, shadow_sampler, uv, 0.5);
}
