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

// The ground receiver's shadow taps (count and offsets in shadow-map texels).
/*@GROUND_SHADOW@*/

// The wind's gust field, shared with the rain and the ambient particles.
const WIND_GUST_CELL: f32 = 14.0;
const WIND_GUST_TIME: f32 = 3.2;
const WIND_GUST_SEED: u32 = 0x5A17B1E9u;
const WIND_LATTICE_MASK: u32 = 0xFFFFFu;

// The light a spell's effect throws
