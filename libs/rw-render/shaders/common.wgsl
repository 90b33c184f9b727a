// Shared by every world shader: the frame uniform, shadow constants, fog,
// light, tone, clouds, wind, spell light, weather and shadow lookups.
//
// Work in progress: the frame uniform, the group-2 bindings, fog, light
// encoding, tone, mirror clip, surface weather, cloud shadow, the wind gust
// field and the rain noise are written; the effect lights, sky reflection,
// sheen, ripples, foliage light and shadow lookups follow.

const SHADOW_BIAS: f32 = 0.00005;
const SHADOW_NORMAL_OFFSET: f32 = 0.06;
const GAMMA: f32 = 2.2;
const TONE_SATURATION: f32 = 0.96;
const TONE_LUMA: vec3<f32> = vec3<f32>(0.2126, 0.7152, 0.0722);
const SHADOW_GAIN: f32 = 1.33;
const MIRROR_SHORE_SKIRT: f32 = 0.12;
const SURFACE_CELL: f32 = 5.6;
const SURFACE_SNOW_MAX: f32 = 0.45;
const CLOUD_ALTITUDE: f32 = 140.0;
const CLOUD_THICKNESS: f32 = 90.0;
const CLOUD_FEATURE: f32 = 110.0;
const CLOUD_NOISE_MEDIAN: f32 = 0.513;
const CLOUD_COVER_SPREAD: f32 = 0.0605;
const EFFECT_MAP_TEXELS: f32 = 512.0;
const EFFECT_MAP_CELL: f32 = 1.4;
const DAMP_GONE: f32 = 0.10;
const FOLIAGE_THROUGH: f32 = 0.55;
const FOLIAGE_THROUGH_CAP: f32 = 0.30;
const FOLIAGE_PROBE: f32 = 0.6;

// The frame uniform: one block per frame, shared by every scene pass. Rows are
// positional; a shader declaring it declares it identically.
struct Frame {
    view_proj: mat4x4<f32>,
    light_vp: mat4x4<f32>,
    sun_dir: vec4<f32>,
    ambient: vec4<f32>,
    directed: vec4<f32>,
    map_sun: vec4<f32>,
    map_sky: vec4<f32>,
    terrain: vec4<f32>,
    terrain2: vec4<f32>,
    ground: vec4<f32>,
    eye: vec4<f32>,
    fog_colour: vec4<f32>,
    fog_a: vec4<f32>,
    fog_b: vec4<f32>,
    sky_sun: vec4<f32>,
    sky_moon: vec4<f32>,
    sun_colour: vec4<f32>,
    sky_misc: vec4<f32>,
    cam_right: vec4<f32>,
    cam_up: vec4<f32>,
    cam_forward: vec4<f32>,
    cloud_sun: vec4<f32>,
    cloud_moon: vec4<f32>,
    drift: vec4<f32>,
    cloud_shadow: vec4<f32>,
    cloud_deck: vec4<f32>,
    wind: vec4<f32>,
    wind_gust: vec4<f32>,
    gushes: array<vec4<f32>, 4>,
    light_pos: array<vec4<f32>, 64>,
    light_colour: array<vec4<f32>, 64>,
    bounce: vec4<f32>,
    exposure: vec4<f32>,
    shafts: vec4<f32>,
    reflection: vec4<f32>,
    weather: vec4<f32>,
    classic: vec4<f32>,
    sky_layer: vec4<f32>,
    look: vec4<f32>,
    post: vec4<f32>,
};

@group(0) @binding(0) var<uniform> frame: Frame;

// The per-instance record: the model matrix's columns and the node's
// parameters (lit, effect fade, tint, figure).
// A mesh vertex of objects and the terrain.
struct VertexIn {
    @location(0) position: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) uv: vec2<f32>,
};

struct Instance {
    @location(3) m0: vec4<f32>,
    @location(4) m1: vec4<f32>,
    @location(5) m2: vec4<f32>,
    @location(6) m3: vec4<f32>,
    @location(7) params: vec4<f32>,
};

// The shadow map and the sky cube, shared by the object and terrain shaders.
@group(2) @binding(0) var shadow_map: texture_depth_2d;
@group(2) @binding(1) var shadow_sampler: sampler_comparison;
@group(2) @binding(2) var sky_cube: texture_cube<f32>;
@group(2) @binding(3) var env_sampler: sampler;
// The weather's surface map: r wetness, g snow cover, b standing water,
// a 0.5 + 0.5 x hollowness where a map exists (0 where none does).
@group(2) @binding(4) var surface_map: texture_2d<f32>;
@group(2) @binding(5) var surface_sampler: sampler;

fn model_of(inst: Instance) -> mat4x4<f32> {
    return mat4x4<f32>(inst.m0, inst.m1, inst.m2, inst.m3);
}

// ---- Colour spaces --------------------------------------------------------

fn encode(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(1.0 / GAMMA));
}

fn decode(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(GAMMA));
}

// A light factor raised to the frame's light exponent.
fn encoded_light(l: vec3<f32>) -> vec3<f32> {
    return pow(max(l, vec3<f32>(0.0)), vec3<f32>(frame.ambient.w));
}

fn lit_decode(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(frame.ambient.w));
}

fn classic_light_on() -> bool {
    return frame.classic.z > 0.5;
}

// A luminance-preserving pull towards grey; the classic light keeps colours.
fn tone_saturation(c: vec3<f32>) -> vec3<f32> {
    if (classic_light_on()) {
        return c;
    }
    let l = dot(c, TONE_LUMA);
    return mix(vec3<f32>(l), c, TONE_SATURATION);
}

// ---- Fog ------------------------------------------------------------------

// The fog curve through (a, 1), (b, c) and (d, e); 1 when fog is off.
fn fog_visibility(dist: f32) -> f32 {
    if (frame.fog_colour.w < 0.5) {
        return 1.0;
    }
    let a = frame.fog_a.x;
    let b = frame.fog_a.y;
    let c = frame.fog_a.z;
    let d = frame.fog_a.w;
    let e = frame.fog_b.x;
    var v: f32;
    if (dist < b) {
        v = 1.0 + (c - 1.0) * (dist - a) / max(b - a, 0.001);
    } else {
        v = c + (e - c) * (dist - b) / max(d - b, 0.001);
    }
    return clamp(v, 0.0, 1.0);
}

// Fog modes: 0 towards the fog colour, 1 added light fading to black,
// 2 towards white (multiplied sheets), 3 towards grey; the fade runs in the
// encoded space.
fn apply_fog(colour: vec3<f32>, dist: f32, mode: f32) -> vec3<f32> {
    let v = fog_visibility(dist);
    if (v >= 1.0) {
        return colour;
    }
    if (mode >= 0.5 && mode < 1.5) {
        return colour * v;
    }
    var target_colour = frame.fog_colour.rgb;
    if (mode >= 1.5 && mode < 2.5) {
        target_colour = vec3<f32>(1.0);
    } else if (mode >= 2.5) {
        target_colour = vec3<f32>(0.5);
    }
    return decode(mix(target_colour, encode(colour), v));
}

// In the mirror pass, whether a point lies below the water (with the shore
// skirt) and must not be drawn.
fn below_reflection_plane(p: vec3<f32>) -> bool {
    return frame.reflection.y > 0.5 && p.y < frame.reflection.x - 0.02 - MIRROR_SHORE_SKIRT;
}

// ---- Weather surface maps ---------------------------------------------------

fn surface_uv(p: vec3<f32>) -> vec2<f32> {
    let size = vec2<f32>(textureDimensions(surface_map, 0));
    return (p.xz / SURFACE_CELL + vec2<f32>(0.125, 0.125)) / max(size, vec2<f32>(1.0));
}

// (wetness, snow, standing water) at a world point.
fn surface_weather(p: vec3<f32>) -> vec3<f32> {
    let fallback = vec3<f32>(frame.wind_gust.z, frame.weather.w, 0.0);
    if (frame.wind_gust.w < 0.5) {
        return fallback;
    }
    let t = textureSampleLevel(surface_map, surface_sampler, surface_uv(p), 0.0);
    if (t.a < 0.25) {
        return fallback;
    }
    return clamp(vec3<f32>(t.r, t.g / SURFACE_SNOW_MAX, t.b), vec3<f32>(0.0), vec3<f32>(1.0));
}

fn surface_capacity(p: vec3<f32>) -> f32 {
    if (frame.wind_gust.w < 0.5) {
        return 0.0;
    }
    let t = textureSampleLevel(surface_map, surface_sampler, surface_uv(p), 0.0);
    return clamp((t.a - 0.5) * 2.0, 0.0, 1.0);
}

// ---- Cloud shadow -----------------------------------------------------------

fn cloud_hash(p: vec3<f32>) -> f32 {
    let q = fract(p * vec3<f32>(0.1031, 0.1030, 0.0973));
    let r = q + dot(q, q.yzx + 33.33);
    return fract((r.x + r.y) * r.z);
}

fn cloud_noise(p: vec3<f32>) -> f32 {
    let i = floor(p);
    let f = p - i;
    let w = f * f * (3.0 - 2.0 * f);
    let x00 = mix(cloud_hash(i), cloud_hash(i + vec3<f32>(1.0, 0.0, 0.0)), w.x);
    let x10 = mix(cloud_hash(i + vec3<f32>(0.0, 1.0, 0.0)), cloud_hash(i + vec3<f32>(1.0, 1.0, 0.0)), w.x);
    let x01 = mix(cloud_hash(i + vec3<f32>(0.0, 0.0, 1.0)), cloud_hash(i + vec3<f32>(1.0, 0.0, 1.0)), w.x);
    let x11 = mix(cloud_hash(i + vec3<f32>(0.0, 1.0, 1.0)), cloud_hash(i + vec3<f32>(1.0, 1.0, 1.0)), w.x);
    return mix(mix(x00, x10, w.y), mix(x01, x11, w.y), w.z);
}

// The noise level above which the deck is cloud, for a cover share.
fn cloud_threshold(cover: f32) -> f32 {
    let k = clamp(cover, 0.02, 0.98);
    return CLOUD_NOISE_MEDIAN - log(k / (1.0 - k)) * CLOUD_COVER_SPREAD;
}

fn cloud_shape(w: vec3<f32>) -> f32 {
    let s = max(frame.cloud_deck.y, 1.0);
    let q = vec3<f32>(w.x / s, w.y / CLOUD_THICKNESS, w.z / s);
    let g = vec3<f32>(frame.drift.x, 0.0, frame.drift.y);
    let n = 0.56 * cloud_noise(q - g) + 0.29 * cloud_noise(2.6 * q - 1.7 * g + vec3<f32>(0.37, 0.71, 0.19)) +
            0.15 * cloud_noise(5.3 * q - 2.9 * g + vec3<f32>(0.11, 0.43, 0.87));
    let t = cloud_threshold(frame.cloud_deck.x);
    return smoothstep(t, t + 0.06, n);
}

fn cloud_density(w: vec3<f32>) -> f32 {
    let h = clamp((w.y - CLOUD_ALTITUDE) / CLOUD_THICKNESS, 0.0, 1.0);
    return cloud_shape(w) * sin(3.14159265 * h);
}

fn cloud_sun_light(p: vec3<f32>, sun: vec3<f32>) -> f32 {
    return exp(-1.3 * (cloud_density(p) + 1.25 * cloud_density(p + sun * 54.0 / max(sun.y, 0.35))));
}

// The share of the sun that passes the cloud deck above a world point.
fn cloud_visibility(w: vec3<f32>) -> f32 {
    let sun = normalize(frame.sun_dir.xyz);
    if (frame.cloud_shadow.w < 0.5 || sun.y < 0.12) {
        return 1.0;
    }
    let middle = CLOUD_ALTITUDE + 0.5 * CLOUD_THICKNESS;
    let reach = min((middle - w.y) / sun.y, frame.cloud_deck.y);
    let cover = clamp(1.5 * cloud_density(w + sun * reach), 0.0, 1.0);
    return 1.0 - frame.cloud_shadow.z * cover * cover * smoothstep(0.12, 0.30, sun.y);
}

// The ground receiver's shadow taps (count and offsets in shadow-map texels).
/*@GROUND_SHADOW@*/

// The wind's gust field, shared with the rain and the ambient particles.
const WIND_GUST_CELL: f32 = 14.0;
const WIND_GUST_TIME: f32 = 3.2;
const WIND_GUST_SEED: u32 = 0x5A17B1E9u;
const WIND_LATTICE_MASK: u32 = 0xFFFFFu;

fn wind_hash(v: u32) -> u32 {
    var x = v;
    x = x ^ (x >> 16u);
    x = x * 0x7feb352du;
    x = x ^ (x >> 15u);
    x = x * 0x846ca68bu;
    x = x ^ (x >> 16u);
    return x;
}

// One lattice value of the gust field, 0..1.
fn wind_sample(i: u32, j: u32, k: u32) -> f32 {
    let h = wind_hash((wind_hash(i + WIND_GUST_SEED) + wind_hash(j ^ 0x9E3779B9u)) ^ wind_hash(k));
    return f32(h & 0xFFFFFFu) / 16777215.0;
}

// A lattice cell index, wrapped into the lattice (negative cells included).
fn wind_cell(c: f32) -> u32 {
    return u32(i32(c)) & WIND_LATTICE_MASK;
}

// Value noise on the unit lattice in (x, z, t), blended smoothly.
fn wind_octave(x: f32, z: f32, t: f32) -> f32 {
    let c = floor(vec3<f32>(x, z, t));
    let f = vec3<f32>(x, z, t) - c;
    let w = f * f * (3.0 - 2.0 * f);
    let i0 = wind_cell(c.x);
    let j0 = wind_cell(c.y);
    let k0 = wind_cell(c.z);
    let i1 = (i0 + 1u) & WIND_LATTICE_MASK;
    let j1 = (j0 + 1u) & WIND_LATTICE_MASK;
    let k1 = (k0 + 1u) & WIND_LATTICE_MASK;
    let a = mix(mix(wind_sample(i0, j0, k0), wind_sample(i1, j0, k0), w.x),
                mix(wind_sample(i0, j1, k0), wind_sample(i1, j1, k0), w.x), w.y);
    let b = mix(mix(wind_sample(i0, j0, k1), wind_sample(i1, j0, k1), w.x),
                mix(wind_sample(i0, j1, k1), wind_sample(i1, j1, k1), w.x), w.y);
    return mix(a, b, w.z);
}

// The gust strength at a ground point and time: 1 is the weather's own wind.
fn wind_gust_at(x: f32, z: f32, t: f32) -> f32 {
    let px = x / WIND_GUST_CELL;
    let pz = z / WIND_GUST_CELL;
    let pt = max(t, 0.0) / WIND_GUST_TIME;
    let base = wind_octave(px, pz, pt);
    let detail = wind_octave((px + 0.31) * 2.1, (pz + 0.63) * 2.1, (pt + 0.17) * 2.1);
    return clamp((0.65 * base + 0.35 * detail) * 2.05, 0.35, 1.9);
}

// The light a spell's effect throws

// ---- Effect lights ------------------------------------------------------------

// The ground stamp share of a light's kind code.
fn stamp_share(a: f32) -> f32 {
    if (a >= 2.0 && a <= 2.6) {
        return clamp((a - 2.0) * 2.0, 0.0, 1.0);
    }
    if (a > 2.6) {
        return clamp((a - 3.0) * 2.0, 0.0, 1.0);
    }
    return 0.0;
}

// The Modern falloff: 2.6 at the source, about 0.315 at half the reach and 0
// at the reach.
fn natural_falloff(d: f32, r: f32) -> f32 {
    let t = clamp(d / r, 0.0, 1.0);
    let t2 = t * t;
    let window = (1.0 - t2 * t2) * (1.0 - t2 * t2);
    let core = 0.2 * r;
    return 2.6 * window / (1.0 + d * d / (core * core));
}

// ---- Rain noise, puddles and dampness -------------------------------------------

fn rain_hash(x: u32, y: u32, salt: u32) -> f32 {
    let h = wind_hash(((x & 0xFFFFFu) * 0x8da6b343u) ^ ((y & 0xFFFFFu) * 0xd8163841u) ^ salt);
    return f32(h & 0xFFFFFFu) / 16777215.0;
}

fn rain_noise(p: vec2<f32>) -> f32 {
    let c = floor(p);
    let f = p - c;
    let w = f * f * (3.0 - 2.0 * f);
    let x0 = u32(i32(c.x));
    let y0 = u32(i32(c.y));
    let a = mix(rain_hash(x0, y0, 7u), rain_hash(x0 + 1u, y0, 7u), w.x);
    let b = mix(rain_hash(x0, y0 + 1u, 7u), rain_hash(x0 + 1u, y0 + 1u, 7u), w.x);
    return mix(a, b, w.y);
}

// High means deep.
fn puddle_shape(xz: vec2<f32>) -> f32 {
    return 0.7 * rain_noise(0.17 * xz) + 0.3 * rain_noise(0.55 * xz + vec2<f32>(3.7, 1.3));
}

// Below DAMP_GONE a surface reads dry.
fn damp_of(wet: f32) -> f32 {
    return smoothstep(DAMP_GONE, 0.55, wet);
}

// The ground wets and dries in patches; a full soak is uniform.
fn wet_patch(w: vec3<f32>, wet: f32) -> f32 {
    let m = 0.65 * rain_noise(0.4 * w.xz) + 0.35 * rain_noise(1.6 * w.xz);
    let s = 0.10 + 0.45 * m;
    return smoothstep(s, s + 0.3, wet) * damp_of(wet);
}

// A slot's kind code: from 2.0 to 2.6 a step light, full inside its reach.
fn is_step_light(a: f32) -> bool {
    return a >= 2.0 && a <= 2.6;
}

// One light's ground stamp at a texel centre of the Classic light map.
fn effect_stamp(i: u32, c: vec2<f32>) -> vec3<f32> {
    let lp = frame.light_pos[i];
    let share = stamp_share(frame.light_colour[i].a);
    if (lp.w <= 0.0 || share <= 0.0) {
        return vec3<f32>(0.0);
    }
    let t = length(lp.xz - c) / max(share * lp.w, 0.0001);
    return frame.light_colour[i].rgb * 0.5 * (1.0 - smoothstep(0.45, 1.0, t));
}

// One texel of the Classic ground light map: the lights' ground stamps.
fn effect_map_texel(c: vec2<f32>) -> vec3<f32> {
    var sum = vec3<f32>(0.0);
    for (var i = 0u; i < 64u; i = i + 1u) {
        sum = sum + effect_stamp(i, c);
    }
    return min(sum, vec3<f32>(1.0));
}

// The Classic ground reading of the effect lights: a 512-texel map over the
// terrain, blended bilinearly; nothing when no stamp comes near.
fn effect_light_map(p: vec2<f32>) -> vec3<f32> {
    return ground_light_walk(vec3<f32>(p.x, 0.0, p.y), vec3<f32>(0.0, 1.0, 0.0), false);
}

// One slot's Modern light on the ground.
fn modern_ground_slot(i: u32, w: vec3<f32>, n: vec3<f32>) -> vec3<f32> {
    let lp = frame.light_pos[i];
    let r = lp.w * frame.exposure.z;
    let to_light = lp.xyz - w;
    let d2 = dot(to_light, to_light);
    if (lp.w <= 0.0 || d2 > r * r) {
        return vec3<f32>(0.0);
    }
    let d = sqrt(d2);
    let lc = frame.light_colour[i];
    if (is_step_light(lc.a)) {
        return lc.rgb * (1.0 - smoothstep(0.9, 1.0, d / r));
    }
    let l = to_light / max(d, 0.0001);
    return lc.rgb * natural_falloff(d, r) * max(dot(n, l), 0.0);
}

// The Modern point lights on the ground.
fn modern_ground_light(w: vec3<f32>, n: vec3<f32>) -> vec3<f32> {
    return ground_light_walk(w, n, true);
}

fn modern_point_lights_on() -> bool {
    return frame.sky_layer.z > 0.5;
}

// The effect lights on the ground, in one walk over the slots: the Modern
// lights, clamped, or the Classic map. The four map texels around the point
// lie within 1.5 texels of it, so the slots that come near fill all four.
fn ground_light_walk(w: vec3<f32>, n: vec3<f32>, modern: bool) -> vec3<f32> {
    let p = w.xz;
    let texel = max(frame.terrain.x - 1.0, 1.0) * EFFECT_MAP_CELL / EFFECT_MAP_TEXELS;
    let g = p / texel - 0.5;
    let base = floor(g);
    let f = g - base;
    var near = false;
    var sum = vec3<f32>(0.0);
    var c00 = vec3<f32>(0.0);
    var c10 = vec3<f32>(0.0);
    var c01 = vec3<f32>(0.0);
    var c11 = vec3<f32>(0.0);
    for (var i = 0u; i < 64u; i = i + 1u) {
        if (modern) {
            sum = sum + modern_ground_slot(i, w, n);
        } else {
            let lp = frame.light_pos[i];
            let share = stamp_share(frame.light_colour[i].a);
            let reach = share * lp.w + 1.5 * texel;
            let d = lp.xz - p;
            if (lp.w > 0.0 && share > 0.0 && dot(d, d) <= reach * reach) {
                near = true;
                c00 = c00 + effect_stamp(i, (base + vec2<f32>(0.5, 0.5)) * texel);
                c10 = c10 + effect_stamp(i, (base + vec2<f32>(1.5, 0.5)) * texel);
                c01 = c01 + effect_stamp(i, (base + vec2<f32>(0.5, 1.5)) * texel);
                c11 = c11 + effect_stamp(i, (base + vec2<f32>(1.5, 1.5)) * texel);
            }
        }
    }
    let one = vec3<f32>(1.0);
    if (modern) {
        return min(sum, one);
    }
    if (!near) {
        return vec3<f32>(0.0);
    }
    return mix(mix(min(c00, one), min(c10, one), f.x), mix(min(c01, one), min(c11, one), f.x), f.y);
}

// One slot's light on an object's surface.
fn effect_light_slot(i: u32, w: vec3<f32>, n: vec3<f32>, modern: bool) -> vec3<f32> {
    let lp = frame.light_pos[i];
    var near_reach = lp.w;
    if (modern) {
        near_reach = lp.w * frame.exposure.z;
    }
    let to_light = lp.xyz - w;
    let d2 = dot(to_light, to_light);
    if (lp.w <= 0.0 || d2 > near_reach * near_reach) {
        return vec3<f32>(0.0);
    }
    let d = sqrt(d2);
    let l = to_light / max(d, 0.0001);
    let ndl = max(dot(n, l), 0.0);
    let lc = frame.light_colour[i];
    if (is_step_light(lc.a)) {
        return lc.rgb * (1.0 - smoothstep(0.9, 1.0, d / near_reach)) * (0.75 * ndl + 0.25);
    }
    if (modern) {
        let bounce = max(dot(n, vec3<f32>(l.x, -l.y, l.z)), 0.0) * 0.5 * (max(l.y, 0.0) + 0.12);
        return lc.rgb * natural_falloff(d, near_reach) * frame.exposure.w * (clamp(ndl + 0.5, 0.0, 1.0) + bounce);
    }
    let f = clamp(1.0 - d / lp.w, 0.0, 1.0);
    return lc.rgb * f * f * (0.75 * ndl + 0.25);
}

// The object sum is held at 1 except under the Modern point lights, where
// the object cap bounds it later.
fn effect_light_total(sum: vec3<f32>, modern: bool) -> vec3<f32> {
    if (modern) {
        return sum;
    }
    return min(sum, vec3<f32>(1.0));
}

// The effect lights on a surface; the ground reads its own rules.
fn effect_light_on(w: vec3<f32>, n: vec3<f32>, ground: bool) -> vec3<f32> {
    if (ground) {
        return ground_light_walk(w, n, modern_point_lights_on());
    }
    let modern = modern_point_lights_on();
    var sum = vec3<f32>(0.0);
    for (var i = 0u; i < 64u; i = i + 1u) {
        sum = sum + effect_light_slot(i, w, n, modern);
    }
    return effect_light_total(sum, modern);
}

fn effect_light(w: vec3<f32>, n: vec3<f32>) -> vec3<f32> {
    return effect_light_on(w, n, false);
}

// ---- Sky reflection, sheen and foliage ---------------------------------------

fn sky_reflection(dir: vec3<f32>, rough: f32) -> vec3<f32> {
    if (frame.cloud_sun.w < 0.5) {
        return vec3<f32>(0.0);
    }
    return textureSampleLevel(sky_cube, env_sampler, dir, rough).rgb;
}

// The sheen of a damp surface: a faint sky reflection and a sun glint.
fn damp_sheen(n: vec3<f32>, w: vec3<f32>, seen: f32, damp: f32) -> vec3<f32> {
    let v = normalize(w - frame.eye.xyz);
    let r = reflect(v, n);
    let c = clamp(-dot(v, n), 0.0, 1.0);
    let fresnel = min(0.03 + 0.97 * pow(1.0 - c, 5.0), 0.12);
    let env = dot(sky_reflection(r, 6.0), vec3<f32>(0.30, 0.59, 0.11)) * fresnel * damp;
    let sun = normalize(frame.sun_dir.xyz);
    let glint = pow(max(dot(r, sun), 0.0), 28.0) * seen * decode(frame.directed.rgb) * 0.10 * damp;
    return min(vec3<f32>(env) + glint, vec3<f32>(0.4));
}

// ---- Rain rings ----------------------------------------------------------------

// The slope the rain's rings give a level surface: the layers and their 3 x 3
// cells are walked as one loop.
fn rain_ripples(xz: vec2<f32>, t: f32, rain: f32, layers: u32) -> vec2<f32> {
    if (rain < 0.01) {
        return vec2<f32>(0.0);
    }
    var slope = vec2<f32>(0.0);
    let count = min(layers, 2u) * 9u;
    for (var n = 0u; n < count; n = n + 1u) {
        let layer = n / 9u;
        let cell = n % 9u;
        var scale = 0.62;
        if (layer == 1u) {
            scale = 0.41;
        }
        let p = xz / scale + f32(layer) * vec2<f32>(0.37, 0.71);
        let c = floor(p) + vec2<f32>(f32(cell % 3u) - 1.0, f32(cell / 3u) - 1.0);
        let cx = u32(i32(c.x));
        let cy = u32(i32(c.y));
        let h1 = rain_hash(cx, cy, 11u + layer);
        let h3 = rain_hash(cx, cy, 31u + layer);
        let period = 0.7 + 0.5 * h3;
        let phase = t / period + h1;
        let cycle = floor(phase);
        let life = phase - cycle;
        let k = (u32(i32(cycle)) & 0xFFFFFu) * 0x9E3779B9u;
        if (rain_hash(cx, cy, (41u + layer) ^ k) <= rain) {
            let centre = c + vec2<f32>(0.2 + 0.6 * rain_hash(cx, cy, (23u + layer) ^ k),
                                       0.2 + 0.6 * rain_hash(cx, cy, (53u + layer) ^ k));
            let d = p - centre;
            let band = length(d) - 0.55 * life;
            let wave = sin(38.0 * band) * smoothstep(0.12, 0.0, abs(band)) * (1.0 - life) * (1.0 - life);
            slope = slope + d / max(length(d), 0.001) * wave;
        }
    }
    return slope * 0.35;
}

// ---- Shadow lookups --------------------------------------------------------------

fn shadow_map_lit(uv: vec2<f32>, z: f32) -> f32 {
    return textureSampleCompareLevel(shadow_map, shadow_sampler, uv, z - SHADOW_BIAS);
}

fn shadow_casting_on() -> bool {
    return frame.sun_dir.w > 0.5;
}

// A light-space position's shadow-map uv and depth; none (w < 0) when it
// lies on or outside the map's border or beyond its far plane.
fn shadow_uvz(p: vec4<f32>) -> vec4<f32> {
    let ndc = p.xyz / p.w;
    let uv = vec2<f32>(0.5 * ndc.x + 0.5, 0.5 - 0.5 * ndc.y);
    if (uv.x <= 0.0 || uv.y <= 0.0 || uv.x >= 1.0 || uv.y >= 1.0 || ndc.z >= 1.0) {
        return vec4<f32>(uv, ndc.z, -1.0);
    }
    return vec4<f32>(uv, ndc.z, 1.0);
}

// The objects' share of the sun at two light-space points (one walk over
// the taps serves both): a 3 x 3 lookup with the shadow strength and gain
// inside.
fn sun_visibility_pair(p: vec4<f32>, q: vec4<f32>) -> vec2<f32> {
    if (!shadow_casting_on()) {
        return vec2<f32>(1.0);
    }
    let s = shadow_uvz(p);
    let t = shadow_uvz(q);
    var lit = vec2<f32>(0.0);
    for (var i = 0; i < 9; i = i + 1) {
        let o = vec2<f32>(f32(i % 3 - 1), f32(i / 3 - 1)) * frame.terrain.w;
        if (s.w >= 0.0) {
            lit.x = lit.x + shadow_map_lit(s.xy + o, s.z);
        }
        if (t.w >= 0.0) {
            lit.y = lit.y + shadow_map_lit(t.xy + o, t.z);
        }
    }
    let shade = vec2<f32>(1.0) - clamp((vec2<f32>(1.0) - lit / 9.0) * frame.terrain2.z * SHADOW_GAIN, vec2<f32>(0.0), vec2<f32>(1.0));
    // A point on or outside the map's border takes the full sun.
    return select(shade, vec2<f32>(1.0), vec2<bool>(s.w < 0.0, t.w < 0.0));
}

fn sun_visibility(p: vec4<f32>) -> f32 {
    return sun_visibility_pair(p, p).x;
}

// The ground's covered share, from the tap table; the ground weighs it itself.
fn ground_shadow_cover(p: vec4<f32>) -> f32 {
    if (!shadow_casting_on()) {
        return 0.0;
    }
    let s = shadow_uvz(p);
    if (s.w < 0.0) {
        return 0.0;
    }
    var lit = 0.0;
    for (var i = 0u; i < taps; i = i + 1u) {
        lit = lit + shadow_map_lit(s.xy + GROUND_SHADOW_TAPS[i] * frame.reflection.w, s.z);
    }
    return 1.0 - lit / f32(taps);
}

// The light-space point where the light through leaves is looked up: a
// little towards the sun.
fn foliage_probe(w: vec3<f32>) -> vec4<f32> {
    return frame.light_vp * vec4<f32>(w + normalize(frame.sun_dir.xyz) * FOLIAGE_PROBE, 1.0);
}

// Sunlight through leaves seen against the sun; `shade` is the sun's share
// at the foliage probe.
fn foliage_through(texel: vec3<f32>, w: vec3<f32>, seen: f32, shade: f32) -> vec3<f32> {
    let sun = normalize(frame.sun_dir.xyz);
    let back = dot(normalize(w - frame.eye.xyz), sun);
    if (back <= 0.0) {
        return vec3<f32>(0.0);
    }
    return min(texel * decode(frame.directed.rgb) * back * back * seen * shade * FOLIAGE_THROUGH,
               vec3<f32>(FOLIAGE_THROUGH_CAP));
}
