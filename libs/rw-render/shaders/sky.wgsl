// The sky shader: the dome, sun and moon discs, stars, the cloud layer and the
// classic dome, drawn as one full-screen triangle.
//

// The view basis scaled by the tangents of the half view angles; forward.w
// picks what is drawn: 1 discs and stars, 2 stars only, 0 neither.
struct SkyView {
    right: vec4<f32>,
    up: vec4<f32>,
    forward: vec4<f32>,
};

@group(1) @binding(0) var<uniform> view: SkyView;
@group(1) @binding(1) var cloud_texture: texture_2d<f32>;
@group(1) @binding(2) var cloud_sampler: sampler;
@group(1) @binding(3) var sky_layer_texture: texture_2d<f32>;
@group(1) @binding(4) var star_texture: texture_2d<f32>;
// A strip of three tiles side by side: 0 the dome's detail, 1 the sun, 2 the moon.
@group(1) @binding(5) var classic_sky: texture_2d<f32>;

const STAR_CELLS: f32 = 150.0;
const STAR_THRESHOLD: f32 = 0.985;
const STAR_SPRITE: f32 = 0.25 / 150.0;
const STAR_CUBE_SPRITE: f32 = 0.0092039;
const CLOUD_REPEATS: f32 = 0.42;
const CLASSIC_DOME_RADIUS: f32 = 10000.0;
const CLASSIC_RIM_SIN: f32 = 0.0941;
const CLASSIC_SUN_HALF: f32 = 0.033333;
const CLASSIC_MOON_HALF: f32 = 0.027778;
const CLASSIC_AURA_HALF: f32 = 0.117647;
const CLASSIC_LAYER_SCALE: f32 = 1.2;
const CLASSIC_HEAVY_LAYER_SCALE: f32 = 0.5;

struct SkyOut {
    @builtin(position) position: vec4<f32>,
    @location(0) screen: vec2<f32>,
};

// One triangle over the whole screen, from the vertex index alone.
@vertex
fn vs_sky(@builtin(vertex_index) index: u32) -> SkyOut {
    let x = f32((index << 1u) & 2u) * 2.0 - 1.0;
    let y = f32(index & 2u) * 2.0 - 1.0;
    var out: SkyOut;
    out.position = vec4<f32>(x, y, 0.0, 1.0);
    out.screen = vec2<f32>(x, y);
    return out;
}

fn hash3(p: vec3<f32>) -> f32 {
    return cloud_hash(p);
}

// A twinkling star where the view ray meets one, else black.
fn star_field(dir: vec3<f32>, cube: bool) -> vec3<f32> {
    let cell = floor(dir * STAR_CELLS);
    let h = hash3(cell);
    if (h <= STAR_THRESHOLD) {
        return vec3<f32>(0.0);
    }
    let s = vec3<f32>(hash3(cell + vec3<f32>(1.7, 9.2, 3.3)), hash3(cell + vec3<f32>(4.1, 2.6, 7.9)),
                      hash3(cell + vec3<f32>(8.3, 5.1, 2.7)));
    let star = normalize(cell + 0.5 + (s - 0.5) * 0.5);
    let d = dot(dir, star);
    var sprite = STAR_SPRITE;
    if (cube) {
        sprite = STAR_CUBE_SPRITE;
    }
    let r = sqrt(max(1.0 - d * d, 0.0)) / sprite;
    if (r >= 1.0) {
        return vec3<f32>(0.0);
    }
    let alpha = textureSampleLevel(star_texture, cloud_sampler, vec2<f32>(0.5 + 0.5 * r, 0.5), 0.0).a;
    if (alpha <= 0.02) {
        return vec3<f32>(0.0);
    }
    let twinkle = 0.65 + 0.35 * sin(1.7 * frame.eye.w + 6283.0 * h);
    return vec3<f32>(0.85, 0.88, 1.0) * twinkle * mix(0.55, 1.0, hash3(cell + vec3<f32>(3.9, 1.2, 6.6))) * alpha *
           smoothstep(0.0, 0.25, dir.y);
}

// A billboard's uv for the ray, or a negative uv when the ray misses it.
fn billboard_uv(dir: vec3<f32>, centre: vec3<f32>, half_size: f32) -> vec2<f32> {
    let facing = dot(dir, centre);
    if (facing <= 0.0) {
        return vec2<f32>(-1.0);
    }
    var side = cross(centre, vec3<f32>(0.0, 1.0, 0.0));
    if (length(side) < 0.001) {
        side = vec3<f32>(1.0, 0.0, 0.0);
    } else {
        side = normalize(side);
    }
    let up = cross(side, centre);
    let local = (dir / facing - centre) / half_size;
    let uv = vec2<f32>(0.5 + 0.5 * dot(local, side), 0.5 - 0.5 * dot(local, up));
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) {
        return vec2<f32>(-1.0);
    }
    return uv;
}

// One tile of the classic strip, read inset from its edges.
fn classic_tile(tile: f32, uv: vec2<f32>) -> vec4<f32> {
    let inset = clamp(uv, vec2<f32>(0.002), vec2<f32>(0.998));
    return textureSampleLevel(classic_sky, cloud_sampler, vec2<f32>((tile + inset.x) / 3.0, inset.y), 0.0);
}

// How far the dome shows through the horizon fog along the ray.
fn classic_sky_fog(dir: vec3<f32>) -> f32 {
    return clamp(1.0 + frame.sky_moon.w * (CLASSIC_DOME_RADIUS * dir.y / max(frame.sky_sun.w, 1.0) - 1.0), 0.0, 1.0);
}

// The classic dome (encoded): gradient and detail tile, stars, the sun, aura
// and moon billboards whatever the disc mode, and the two cloud layers.
fn classic_sky_colour(dir: vec3<f32>, stars: bool) -> vec3<f32> {
    let a = frame.classic.w;
    let sun = vec3<f32>(cos(a), sin(a), 0.0);
    let fog = frame.fog_colour.rgb;
    var sky = fog;
    let above = dir.y > CLASSIC_RIM_SIN;
    let w = (1.0 + dot(dir, sun)) / 2.0;
    var planar = vec2<f32>(0.0);
    var f = 0.0;
    if (above) {
        let gradient = frame.sky_sun.rgb * w + frame.sky_moon.rgb * (1.0 - w);
        planar = 0.25 * dir.xz / dir.y;
        f = classic_sky_fog(dir);
        sky = mix(fog, classic_tile(0.0, fract(planar)).rgb * gradient, f);
    }
    if (stars && frame.sky_misc.x > 0.0 && dir.y > 0.0) {
        sky = sky + star_field(dir, false) * frame.sky_misc.x;
    }
    let sun_uv = billboard_uv(dir, sun, CLASSIC_SUN_HALF);
    if (sun_uv.x >= 0.0) {
        let texel = classic_tile(1.0, sun_uv);
        sky = mix(sky, frame.sun_colour.rgb * texel.rgb, texel.a);
    }
    let aura_uv = billboard_uv(dir, -sun, CLASSIC_AURA_HALF);
    if (aura_uv.x >= 0.0) {
        let texel = textureSampleLevel(star_texture, cloud_sampler, aura_uv, 0.0);
        sky = mix(sky, vec3<f32>(100.0, 100.0, 200.0) / 255.0 * texel.rgb, texel.a * 100.0 / 255.0);
    }
    let moon_uv = billboard_uv(dir, -sun, CLASSIC_MOON_HALF);
    if (moon_uv.x >= 0.0) {
        let texel = classic_tile(2.0, moon_uv);
        sky = mix(sky, texel.rgb, texel.a);
    }
    if (above) {
        let cirrus = textureSampleLevel(cloud_texture, cloud_sampler, planar * CLASSIC_LAYER_SCALE - frame.sky_layer.xy, 0.0);
        let heavy = textureSampleLevel(cloud_texture, cloud_sampler, planar * CLASSIC_HEAVY_LAYER_SCALE - frame.sky_layer.xy, 0.0);
        let l = clamp(frame.drift.zw, vec2<f32>(0.0), vec2<f32>(1.0));
        let weights = vec3<f32>(max(1.0 - l.x - l.y, 0.0), l.x, l.y);
        let alpha = dot(vec3<f32>(cirrus.r, heavy.g, heavy.b), weights);
        let texel = weights.x + weights.y * 248.0 / 255.0;
        let layer = mix(fog, (frame.cloud_sun.rgb * w + frame.cloud_moon.rgb * (1.0 - w)) * texel, f);
        sky = mix(sky, layer, alpha);
    }
    return sky;
}

@fragment
fn fs_sky(in: SkyOut) -> @location(0) vec4<f32> {
    let dir = normalize(view.forward.xyz + view.right.xyz * in.screen.x * view.right.w +
                        view.up.xyz * in.screen.y * view.up.w);
    let stars = view.forward.w > 0.5;
    let discs = stars && view.forward.w < 1.5;
    if (frame.classic.y > 0.5) {
        return vec4<f32>(decode(classic_sky_colour(dir, stars)), 1.0);
    }
    let toward = dot(dir, normalize(frame.sun_dir.xyz));
    var sky = mix(frame.sky_moon.rgb, frame.sky_sun.rgb, 0.5 * toward + 0.5);
    if (stars && frame.sky_misc.x > 0.0 && dir.y > 0.0) {
        sky = sky + star_field(dir, view.forward.w > 1.5) * frame.sky_misc.x;
    }
    let uv = dir.xz / (dir.y + 0.22) * (CLOUD_REPEATS * 0.30) - frame.drift.xy * 0.25;
    let dome = textureSampleLevel(sky_layer_texture, cloud_sampler, uv, 1.0).rgb;
    let amount = (1.0 - clamp(frame.sky_misc.y, 0.0, 1.0)) * smoothstep(0.02, 0.25, dir.y) * 0.55;
    sky = sky * mix(vec3<f32>(1.0), 2.0 * dome + 0.15, amount);
    let lit = max(toward, 0.0);
    if (frame.sky_misc.y < 0.5) {
        var disc = 0.0;
        if (discs) {
            disc = smoothstep(0.99955, 0.99975, toward);
        }
        let glow = pow(lit, 180.0) * 0.6 + pow(lit, 12.0) * 0.12;
        sky = mix(sky, frame.sun_colour.rgb, clamp((disc + glow) * frame.sun_colour.a, 0.0, 1.0));
    } else {
        var disc = 0.0;
        if (discs) {
            disc = smoothstep(0.99965, 0.99980, toward);
        }
        let glow = pow(lit, 400.0) * 0.25;
        sky = mix(sky, vec3<f32>(0.85, 0.88, 0.95), clamp(0.9 * disc + glow, 0.0, 1.0));
    }
    let band = max(frame.sky_sun.w, 1.0) / 10000.0;
    let haze = clamp(frame.sky_moon.w, 0.0, 1.0) * exp(-3.0 * max(dir.y, 0.0) / band);
    let below = 1.0 - smoothstep(-0.02, 0.05, dir.y);
    sky = mix(sky, frame.fog_colour.rgb, clamp(mix(haze, 1.0, below), 0.0, 1.0));
    return vec4<f32>(decode(sky), 1.0);
}
