// The object shader: every mesh of the world, its shadow casters, the hidden
// figures' silhouettes and the sun-shaft mask.
//
// Work in progress: the material record, the group-1 bindings, the fade
// dither and the wind bend are in place; the programs follow.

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

const TAU: f32 = 6.2831853;
const GUSH_PUSH: f32 = 0.36;

// The screen-door fade: a 4 x 4 ordered pattern leaves out the pixels whose
// order falls below the fade.
fn faded_out(pixel: vec2<f32>, fade: f32) -> bool {
    if (fade <= 0.0) {
        return false;
    }
    let order = array<f32, 16>(0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    let x = u32(max(pixel.x, 0.0)) % 4u;
    let y = u32(max(pixel.y, 0.0)) % 4u;
    return (order[y * 4u + x] + 0.5) / 16.0 < fade;
}

// Turns a mesh point about the root, about the horizontal axis across `dir`
// (mesh xz): the offset across stays, (along, up) turn by `angle`.
fn bend_about(p: vec3<f32>, dir: vec2<f32>, angle: f32) -> vec3<f32> {
    if (length(dir) < 0.5 || abs(angle) < 0.00001) {
        return p;
    }
    let along = dot(p.xz, dir);
    let across = p.xz - dir * along;
    let c = cos(angle);
    let s = sin(angle);
    let along2 = along * c + p.y * s;
    let up2 = -along * s + p.y * c;
    let xz = across + dir * along2;
    return vec3<f32>(xz.x, up2, xz.y);
}

// A world direction (x, z) turned into the mesh's xz plane.
fn mesh_direction(model: mat4x4<f32>, d: vec2<f32>) -> vec2<f32> {
    let w = vec3<f32>(d.x, 0.0, d.y);
    let m = vec2<f32>(dot(w, model[0].xyz), dot(w, model[2].xyz));
    return m;
}

// A plant bent by the wind, the gust field and the spells' gushes; the root
// (the mesh origin) stays put.
fn wind_shift(p: vec3<f32>, model: mat4x4<f32>, swing: vec4<f32>, plant_height: f32, time: f32) -> vec3<f32> {
    if (swing.y <= 0.0 || frame.wind.z <= 0.001) {
        return p;
    }
    let modern = frame.wind_gust.y;
    let gust = clamp(frame.wind.z, 0.0, 1.5);
    var h = 4.0;
    if (plant_height > 0.0) {
        h = max(plant_height, 0.5);
    }
    let anchor = model * vec4<f32>(0.0, 0.0, 0.0, 1.0);
    let at = anchor.xz - frame.drift.xy * max(frame.cloud_deck.y, 1.0) * modern;
    let field = 1.0 + (wind_gust_at(at.x, at.y, time) - 1.0) * frame.wind_gust.x;
    let crown = clamp(p.y / h, 0.0, 1.0);
    let bend = pow(crown, 1.6);
    let wd = mesh_direction(model, frame.wind.xy);
    var dir = vec2<f32>(0.0);
    if (length(wd) >= 0.000001) {
        dir = normalize(wd);
    }
    let side = vec2<f32>(-dir.y, dir.x);
    let seed = 0.823 * anchor.x + 0.417 * anchor.z;
    let phase = seed + time * TAU / max(swing.x, 0.3) - 0.9 * crown * modern;
    let quick = 1.61 * phase + 1.3;
    let osc = 0.7 * sin(phase) + 0.3 * sin(quick);
    let swung = mix(osc, 0.45 + 0.55 * osc, modern);
    var slope = swing.y / h;
    if (modern > 0.5) {
        slope = min(0.25 * swing.y, 0.1);
    }
    let weight = bend * gust * field;
    var lean = swung * slope * weight;
    var aside = sin(quick + 0.7) * 0.12 * slope * weight;
    if (swing.z > 0.001) {
        lean = lean + sin(TAU * time / (0.45 + 0.8 * (1.0 - swing.z)) + 1.7 * seed) * swing.z * 0.2 *
                          (1.0 + modern) * slope * bend * weight;
    }
    if (modern > 0.5) {
        let b = sin(TAU * time / (1.6 + 0.35 * swing.x) + seed);
        lean = lean + 0.3 * b * slope * weight;
        aside = aside + 0.12 * b * slope * weight;
    }
    lean = clamp(lean, -0.5, 0.5);
    aside = clamp(aside, -0.5, 0.5);
    var push = vec2<f32>(0.0);
    for (var i = 0u; i < 4u; i = i + 1u) {
        let g = frame.gushes[i];
        let d = anchor.xz - g.xy;
        let dist = length(d);
        if (g.z > 0.0 && g.w > 0.0 && dist < g.z) {
            let k = 1.0 - dist / g.z;
            var away = vec2<f32>(1.0, 0.0);
            if (dist > 0.0) {
                away = d / dist;
            }
            push = push + away * k * k * (3.0 - 2.0 * k) * g.w * GUSH_PUSH;
        }
    }
    let mp = mesh_direction(model, push);
    let push_angle = min(length(push), GUSH_PUSH) / h * bend;
    var push_dir = vec2<f32>(0.0);
    if (length(mp) >= 0.000001) {
        push_dir = normalize(mp);
    }
    var q = bend_about(p, dir, lean);
    q = bend_about(q, side, aside);
    return bend_about(q, push_dir, push_angle);
}

struct VertexIn {
    @location(0) position: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) uv: vec2<f32>,
};

struct ObjectOut {
    @builtin(position) clip: vec4<f32>,
    @location(0) world: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) uv: vec2<f32>,
    @location(3) shadow_pos: vec4<f32>,
    // x lit, y fade, z figure
    @location(4) params: vec3<f32>,
    @location(5) tint: vec3<f32>,
    @location(6) @interpolate(flat) face: f32,
};

// The vertex bent by the wind, placed in the world and projected; the
// shadow lookup stands off the surface along its normal.
fn object_vertex(v: VertexIn, inst: Instance) -> ObjectOut {
    let model = model_of(inst);
    let bent = wind_shift(v.position, model, material.swing, material.sway.x, frame.eye.w);
    let world = model * vec4<f32>(bent, 1.0);
    let n = (model * vec4<f32>(v.normal, 0.0)).xyz;
    var out: ObjectOut;
    out.clip = frame.view_proj * world;
    out.world = world.xyz;
    out.normal = n;
    out.uv = v.uv * material.uv_scale;
    out.shadow_pos = frame.light_vp * vec4<f32>(world.xyz + normalize(n + vec3<f32>(0.0, 0.0001, 0.0)) * SHADOW_NORMAL_OFFSET, 1.0);
    out.params = vec3<f32>(inst.params.x, inst.params.y, inst.params.w);
    let code = u32(inst.params.z + 0.5);
    out.tint = vec3<f32>(1.0) - vec3<f32>(f32((code >> 8u) & 15u), f32((code >> 4u) & 15u), f32(code & 15u)) / 15.0;
    out.face = 0.0;
    return out;
}

@vertex
fn vs_main(v: VertexIn, inst: Instance, @builtin(vertex_index) index: u32) -> ObjectOut {
    var out = object_vertex(v, inst);
    out.face = face_flag(inst.params.w, index);
    return out;
}
