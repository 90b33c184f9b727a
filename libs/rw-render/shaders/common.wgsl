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
