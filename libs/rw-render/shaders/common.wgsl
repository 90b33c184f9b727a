// Shared by every world shader: the frame uniform, shadow constants, fog,
// light, tone, clouds, wind, spell light, weather and shadow lookups.
//
// Work in progress: only the constants and the section layout are in place;
// the frame uniform and the functions follow.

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

// The ground receiver's shadow taps (count and offsets in shadow-map texels).
/*@GROUND_SHADOW@*/

// The wind's gust field, shared with the rain and the ambient particles.
const WIND_GUST_CELL: f32 = 14.0;
const WIND_GUST_TIME: f32 = 3.2;
const WIND_GUST_SEED: u32 = 0x5A17B1E9u;
const WIND_LATTICE_MASK: u32 = 0xFFFFFu;

// The light a spell's effect throws
