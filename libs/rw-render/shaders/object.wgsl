// The object shader: every mesh of the world, its shadow casters, the hidden
// figures' silhouettes and the sun-shaft mask.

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
const SHADE_FRIEND: vec3<f32> = vec3<f32>(0.219526, 0.323143, 0.799103);
const SHADE_HOSTILE: vec3<f32> = vec3<f32>(1.0, 0.0, 0.0);
const SHADE_ALPHA: f32 = 0.705882;
const SHINE_NEAR: f32 = 20.0;
const SHINE_FAR: f32 = 34.0;
const SILHOUETTE_PULL: f32 = 1.2;
const REFLECTION_CAP: f32 = 1.0;
const SPECULAR_CAP: f32 = 1.0;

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

// ---- Cut-out coverage and the smooth outline ------------------------------------

// The coverage alpha gives: with alpha-to-coverage a one-pixel ramp over the
// alpha's change, else the alpha itself.
fn cutout_coverage(a: f32, a_width: f32) -> f32 {
    if (abs(a2c - 1.0) < 0.5) {
        return clamp(a / max(a_width, 1.0 / 255.0), 0.0, 1.0);
    }
    return a;
}

// The mip level that holds the outline's mask.
fn cutout_level() -> i32 {
    let levels = i32(textureNumLevels(t_diffuse));
    return max(min(i32(abs(material.swing.w) - 0.5), levels - 1), 0);
}

// Whether the material takes the smooth outline under the frame's outline
// mode (1: marked materials only, 2: every cut-out; negative with black
// sheets left out).
fn cutout_smooth() -> bool {
    let m = frame.fog_b.z;
    let w = material.swing.w;
    if (w < 0.0) {
        return m > 0.5;
    }
    return w > 0.5 && (abs(m) > 1.5 || (abs(m) > 0.5 && w > 1.5));
}

fn cutout_mask_size() -> vec2<f32> {
    return vec2<f32>(textureDimensions(t_diffuse, cutout_level()));
}

// How far the outline replaces the plain alpha test: only where the mask is
// magnified.
fn cutout_share(duv_dx: vec2<f32>, duv_dy: vec2<f32>) -> f32 {
    let size = cutout_mask_size();
    let texels = max(max(abs(duv_dx.x * size.x), abs(duv_dx.y * size.y)),
                     max(abs(duv_dy.x * size.x), abs(duv_dy.y * size.y)));
    return smoothstep(MAGNIFIED_LOW, MAGNIFIED_HIGH, 1.0 / max(texels, 0.0001));
}

// One wide (Gaussian-like) tap at distance d: its weight and slope, not yet
// normalised.
fn cutout_wide(d: f32) -> vec2<f32> {
    let k = max(1.0 - d * d / 9.0, 0.0);
    return vec2<f32>(k * k * k, k * k * d * (-2.0 / 3.0));
}

// The cubic B-spline's four weights at t.
fn cutout_narrow(t: f32) -> vec4<f32> {
    let u = 1.0 - t;
    return vec4<f32>(u * u * u, 3.0 * t * t * t - 6.0 * t * t + 4.0, 3.0 * u * u * u - 6.0 * u * u + 4.0, t * t * t) / 6.0;
}

// The cubic B-spline's slopes at t.
fn cutout_narrow_slope(t: f32) -> vec4<f32> {
    let u = 1.0 - t;
    return vec4<f32>(-u * u, (3.0 * t - 4.0) * t, (4.0 - 3.0 * u) * u, t * t) * 0.5;
}

// The bits of row y that lie in a fully set 2 x 2 block of the mask rows.
fn cutout_solid(above_row: u32, row: u32, below_row: u32) -> u32 {
    let above = above_row & row;
    let below = row & below_row;
    let a = above & (above >> 1u);
    let b = below & (below >> 1u);
    return a | (a << 1u) | b | (b << 1u);
}

fn cutout_drawn(t: vec4<f32>) -> bool {
    var cut = material.alpha_cut;
    if (material.swing.w < 0.0) {
        cut = 0.5;
    }
    return t.a * material.color.a > cut;
}

// The outline field at uv: (inside level, its slope along u, along v) in
// mask texels. The 6 x 6 texels are gathered and then their thin texels
// counted again, in one loop.
fn cutout_field(uv: vec2<f32>) -> vec3<f32> {
    let level = cutout_level();
    let isize = vec2<i32>(textureDimensions(t_diffuse, level));
    let size = vec2<f32>(isize);
    let p = uv * size - 0.5;
    let base = floor(p);
    let t = p - base;
    let origin = vec2<i32>(base) - vec2<i32>(2);
    let nx = cutout_narrow(t.x);
    let ny = cutout_narrow(t.y);
    let sx = cutout_narrow_slope(t.x);
    let sy = cutout_narrow_slope(t.y);
    var rows = array<u32, 6>(0u, 0u, 0u, 0u, 0u, 0u);
    var drawn = vec3<f32>(0.0);
    var total = vec3<f32>(0.0);
    var thin = vec3<f32>(0.0);
    for (var n = 0u; n < 52u; n = n + 1u) {
        if (n < 36u) {
            let i = n % 6u;
            let j = n / 6u;
            let wx = cutout_wide(t.x + 2.0 - f32(i));
            let wy = cutout_wide(t.y + 2.0 - f32(j));
            let term = vec3<f32>(wx.x * wy.x, wx.y * wy.x, wx.x * wy.y);
            total = total + term;
            let at = ((origin + vec2<i32>(i32(i), i32(j))) % isize + isize) % isize;
            if (cutout_drawn(textureLoad(t_diffuse, at, level))) {
                drawn = drawn + term;
                rows[j] = rows[j] | (1u << i);
            }
        } else {
            let i = 1u + (n - 36u) % 4u;
            let j = 1u + (n - 36u) / 4u;
            let bit = 1u << i;
            var weight = 0.0;
            if ((rows[j] & bit) != 0u) {
                if ((cutout_solid(rows[j - 1u], rows[j], rows[j + 1u]) & bit) == 0u) {
                    weight = OUTLINE_STALK;
                }
            } else {
                let e = ~rows[j - 1u];
                if ((cutout_solid(e, ~rows[j], ~rows[j + 1u]) & bit) == 0u) {
                    weight = -OUTLINE_GAP;
                }
            }
            thin = thin + weight * vec3<f32>(nx[i - 1u] * ny[j - 1u], sx[i - 1u] * ny[j - 1u], nx[i - 1u] * sy[j - 1u]);
        }
    }
    // Normalising the wide weights: the level divides by the weights' sum, its
    // slopes take the quotient rule.
    let level_share = drawn.x / total.x;
    let wide = vec3<f32>(level_share, (drawn.y - level_share * total.y) / total.x, (drawn.z - level_share * total.z) / total.x);
    return wide + thin;
}

// ---- Normal map, highlight and reflection ------------------------------------

// The tangent frame from the screen derivatives of the world point and uv.
fn tangent_basis(n: vec3<f32>, dp1: vec3<f32>, dp2: vec3<f32>, duv1: vec2<f32>, duv2: vec2<f32>) -> mat3x3<f32> {
    let det = duv1.x * duv2.y - duv2.x * duv1.y;
    if (abs(det) < 1e-9) {
        return mat3x3<f32>(vec3<f32>(1.0, 0.0, 0.0), vec3<f32>(0.0, 1.0, 0.0), n);
    }
    let t = (dp1 * duv2.y - dp2 * duv1.y) / det;
    let b = (dp2 * duv1.x - dp1 * duv2.x) / det;
    let t2 = normalize(t - n * dot(n, t));
    var b2 = cross(n, t2);
    if (dot(b2, b) < 0.0) {
        b2 = -b2;
    }
    return mat3x3<f32>(t2, b2, n);
}

// The shading normal: the normal map bent into the tangent frame and mixed
// in by the material's strength.
fn perturb_normal(n: vec3<f32>, basis: mat3x3<f32>, texel: vec4<f32>) -> vec3<f32> {
    if (material.normal.x <= 0.0) {
        return n;
    }
    let xy = 2.0 * texel.rg - 1.0;
    let z = sqrt(max(1.0 - dot(xy, xy), 0.0));
    return normalize(mix(n, normalize(basis * vec3<f32>(xy, z)), clamp(material.normal.x, 0.0, 2.0)));
}

// The effect lights on the surface, and the first four of them as seen in a
// highlight (the Blinn-Phong lamps towards `n` with the exponent) and in a
// mirror (along the reflected ray `r` with half the sharpness): one walk
// over the slots serves all three.
struct Lamps {
    effect: vec3<f32>,
    highlight: vec3<f32>,
    mirror: vec3<f32>,
};

fn reflection_lights(n: vec3<f32>, w: vec3<f32>, r: vec3<f32>, exponent: f32, sharp: f32) -> Lamps {
    let v = normalize(frame.eye.xyz - w);
    let modern = modern_point_lights_on();
    var out: Lamps;
    out.effect = vec3<f32>(0.0);
    out.highlight = vec3<f32>(0.0);
    out.mirror = vec3<f32>(0.0);
    for (var i = 0u; i < 64u; i = i + 1u) {
        out.effect = out.effect + effect_light_slot(i, w, n, modern);
        let lp = frame.light_pos[i];
        if (i < 4u && lp.w > 0.0) {
            let to_light = lp.xyz - w;
            let d = length(to_light);
            let l = to_light / max(d, 0.0001);
            let f = clamp(1.0 - d / lp.w, 0.0, 1.0);
            let c = decode(frame.light_colour[i].rgb) * f * f;
            let h = normalize(l + v);
            out.highlight = out.highlight + c * pow(max(dot(n, h), 0.0), exponent) * max(dot(n, l), 0.0);
            out.mirror = out.mirror + c * pow(max(dot(r, l), 0.0), sharp);
        }
    }
    out.effect = effect_light_total(out.effect, modern);
    return out;
}

fn specular_exponent() -> f32 {
    return max(material.specular.y, 1.0);
}

fn reflection_sharpness() -> f32 {
    return mix(220.0, 24.0, clamp(material.shading.z, 0.0, 1.0));
}

// The material's highlight: the sun and the near lamps, tinted by the
// specular map.
fn specular_term(spec_texel: vec4<f32>, n: vec3<f32>, w: vec3<f32>, seen: f32, lamps: Lamps) -> vec3<f32> {
    if (material.specular.z <= 0.0) {
        return vec3<f32>(0.0);
    }
    let v = normalize(frame.eye.xyz - w);
    let sun = normalize(frame.sun_dir.xyz);
    let h = normalize(sun + v);
    var tint = vec3<f32>(1.0);
    if (material.specular.x > 0.5) {
        tint = spec_texel.rgb;
    }
    let sum = decode(frame.directed.rgb) * pow(max(dot(n, h), 0.0), specular_exponent()) * max(dot(n, sun), 0.0) * seen +
              lamps.highlight;
    return min(sum * tint * material.specular.z, vec3<f32>(SPECULAR_CAP));
}

// The environment seen in a reflective material: sky, sun and near lamps,
// weighted by Fresnel and a mask that favours grey and bright texels.
fn reflection(texel: vec3<f32>, n: vec3<f32>, w: vec3<f32>, seen: f32, lamps: Lamps) -> vec3<f32> {
    let v = normalize(w - frame.eye.xyz);
    let r = reflect(v, n);
    var f0 = 0.30;
    if (abs(material.shading.w - 1.0) < 0.5) {
        f0 = 0.58;
    } else if (abs(material.shading.w - 2.0) < 0.5) {
        f0 = 0.22;
    }
    let fresnel = f0 + (1.0 - f0) * pow(1.0 - max(-dot(v, n), 0.0), 5.0);
    let e = encode(texel);
    let hi = max(max(e.r, e.g), e.b);
    let lo = min(min(e.r, e.g), e.b);
    let mask = (0.45 + 0.55 * (1.0 - (hi - lo) / max(hi, 0.001))) * smoothstep(0.08, 0.45, dot(e, vec3<f32>(0.30, 0.59, 0.11)));
    let top = max(max(texel.r, texel.g), texel.b);
    let tint = mix(vec3<f32>(1.0), texel / max(top, 0.0001), 0.65);
    let rough = clamp(material.shading.z, 0.0, 1.0);
    let env = sky_reflection(r, 0.35 + 2.6 * rough) * fresnel;
    let sun = normalize(frame.sun_dir.xyz);
    let highlight = pow(max(dot(r, sun), 0.0), reflection_sharpness()) * seen * decode(frame.directed.rgb) * (1.4 - rough);
    return min((env + highlight + lamps.mirror) * tint * mask, vec3<f32>(REFLECTION_CAP));
}

// The ambient occlusion at a pixel, 0..1.
fn ambient_occlusion(pixel: vec2<f32>) -> f32 {
    return clamp(textureSampleLevel(t_ao, s_ao, pixel * frame.post.yz, 0.0).r, 0.0, 1.0);
}

// ---- The lit programs ------------------------------------------------------------

struct ObjectColour {
    @location(0) colour: vec4<f32>,
};

fn luma(c: vec3<f32>) -> f32 {
    return dot(c, vec3<f32>(0.30, 0.59, 0.11));
}

@fragment
fn fs_main(in: ObjectOut) -> ObjectColour {
    // Every screen derivative is taken first, while all four pixels of a quad
    // still run.
    let duv_dx = dpdx(in.uv);
    let duv_dy = dpdy(in.uv);
    let basis = tangent_basis(normalize(in.normal), dpdx(in.world), dpdy(in.world), duv_dx, duv_dy);
    var tex = textureSampleGrad(t_diffuse, s_diffuse, in.uv, duv_dx, duv_dy);
    let normal_texel = textureSampleGrad(t_normal, s_diffuse, in.uv, duv_dx, duv_dy);
    let spec_texel = textureSampleGrad(t_specular, s_diffuse, in.uv, duv_dx, duv_dy);
    let on_face = in.face > 0.5;
    if (on_face) {
        tex = face_paint(in.face, in.uv, tex);
    }
    var c = material.color * vec4<f32>(tex.rgb * in.tint, tex.a);
    let a_width = fwidth(c.a);
    let fade = in.params.y;
    let figure = in.params.z > 0.5;

    // 1-2: fade and the mirror plane.
    let blended = blend_fade > 0.5;
    if (blended) {
        if (fade >= 1.0) {
            discard;
        }
    } else if (faded_out(in.clip.xy, fade)) {
        discard;
    }
    if (below_reflection_plane(in.world)) {
        discard;
    }

    // 4-5: coverage and the cut-out.
    var cover = 1.0 - fade;
    if (!blended) {
        cover = cutout_coverage(c.a, a_width);
    }
    var smooth_share = 0.0;
    if (a2c > 0.5 && cutout_smooth()) {
        smooth_share = cutout_share(duv_dx, duv_dy);
    }
    if (smooth_share > 0.0) {
        var field = vec3<f32>(1.0, 0.0, 0.0);
        let level = cutout_level();
        let whole = level + 2;
        let size = cutout_mask_size();
        var mean = 1.0;
        if (whole < i32(textureNumLevels(t_diffuse))) {
            let wsize = vec2<i32>(textureDimensions(t_diffuse, whole));
            let at = ((vec2<i32>(floor(in.uv * vec2<f32>(wsize))) % wsize) + wsize) % wsize;
            mean = textureLoad(t_diffuse, at, whole).a * material.color.a;
        } else {
            mean = 0.5;
        }
        if (mean > 0.0005 && mean < 0.9985) {
            field = cutout_field(in.uv);
        } else if (mean <= 0.0005) {
            field.x = 0.0;
        }
        let a = duv_dx * size;
        let b = duv_dy * size;
        let step = max(length(vec2<f32>(dot(field.yz, a), dot(field.yz, b))), 0.1 * sqrt(abs(a.x * b.y - a.y * b.x)));
        let outline = clamp((field.x - OUTLINE_LEVEL) / max(step, 0.0001) + 0.5, 0.0, 1.0);
        var plain = 0.0;
        if (c.a > material.alpha_cut) {
            plain = cover;
        }
        cover = mix(plain, outline, smooth_share);
        if (cover <= 0.0) {
            discard;
        }
        if (field.x < OUTLINE_INSIDE && !on_face) {
            let inward = field.yz * ((OUTLINE_INSIDE - field.x) * smooth_share / max(dot(field.yz, field.yz), OUTLINE_SLOPE));
            let inner = textureSampleGrad(t_diffuse, s_diffuse, in.uv + inward / size, duv_dx, duv_dy);
            tex = vec4<f32>(inner.rgb, tex.a);
            c = vec4<f32>(material.color.rgb * inner.rgb * in.tint, c.a);
        }
    } else if (c.a <= material.alpha_cut) {
        discard;
    }

    // 6: unlit nodes (water).
    let dist = distance(in.world, frame.eye.xyz);
    var out: ObjectColour;
    if (in.params.x < 0.5) {
        out.colour = vec4<f32>(apply_fog(c.rgb * pow(max(frame.terrain2.w, 0.0), frame.ambient.w), dist, material.fog_mode), cover);
        return out;
    }

    // 7-10: the sun, the sky and the effect lights.
    let n = perturb_normal(normalize(in.normal), basis, normal_texel);
    let sun = normalize(frame.sun_dir.xyz);
    let facing = max(dot(n, sun), 0.0);
    let classic = classic_light_on();
    // The sun's share here and at the foliage probe, in one lookup; a
    // figure takes no cast shadow.
    var shades = vec2<f32>(1.0);
    if (!figure) {
        shades = sun_visibility_pair(in.shadow_pos, foliage_probe(in.world));
    }
    let shadowed = shades.x;
    let cloud = cloud_visibility(in.world);
    var vis = shadowed * cloud;
    if (classic) {
        vis = 1.0;
    }
    var ambient = frame.ambient.rgb;
    if (frame.post.x > 0.5) {
        ambient = ambient * mix(1.0, ambient_occlusion(in.clip.xy), frame.post.w);
    }
    let light = min(ambient + frame.directed.rgb * facing * vis, vec3<f32>(frame.exposure.y));
    let sun_light = encoded_light(light * frame.directed.w);
    let r = reflect(normalize(in.world - frame.eye.xyz), n);
    let lamps = reflection_lights(n, in.world, r, specular_exponent(), 0.5 * reflection_sharpness());
    var lit = c.rgb * sun_light + c.rgb * lit_decode(lamps.effect);

    // 11-12: the floor's bounce and self-illumination.
    if (frame.bounce.w > 0.0) {
        let below = clamp(0.5 - 0.5 * n.y, 0.0, 1.0);
        lit = lit + c.rgb * frame.bounce.rgb * frame.bounce.w * below * below;
    }
    lit = lit + c.rgb * material.sway.yzw;

    // 13: damp and snow.
    if (frame.wind_gust.w > 0.5) {
        let here = surface_weather(in.world);
        let up = clamp(0.5 * n.y + 0.5, 0.0, 1.0);
        var wet = damp_of(here.x);
        var sheen = 0.7;
        if (figure) {
            wet = wet * 0.85;
            sheen = 0.45;
        } else {
            wet = wet * mix(0.6, 1.0, up);
        }
        if (wet > 0.003) {
            lit = lit * (1.0 - 0.22 * wet) + damp_sheen(n, in.world, vis, wet) * sheen;
        }
        if (here.y > 0.003 && !figure) {
            let snow = vec3<f32>(0.90, 0.92, 0.96) * sun_light;
            if (frame.look.y > 0.5) {
                let grain = rain_noise(0.8 * in.world.xz + vec2<f32>(0.6 * in.world.y, 0.37 * in.world.y));
                let lying = smoothstep(0.35, 1.0, n.y + (grain - 0.5) * 0.7);
                let lie = (0.62 + 0.38 * smoothstep(0.05, 0.55, luma(tex.rgb))) * (0.85 + 0.15 * grain);
                lit = mix(lit, snow, here.y * lying * lie * 0.9);
            } else {
                lit = mix(lit, snow, here.y * smoothstep(0.55, 0.9, n.y) * 0.9);
            }
        }
    }

    // 14: sunlight through leaves.
    if (frame.look.x > 0.5 && material.sway.x > 0.0 && material.alpha_cut > -0.5 && !figure && frame.sky_misc.y < 0.5 &&
        frame.sun_dir.y > 0.0) {
        lit = lit + foliage_through(c.rgb, in.world, cloud, shades.y) * cover;
    }

    // 15: the classic light stops here.
    if (classic) {
        out.colour = vec4<f32>(apply_fog(tone_saturation(min(lit, vec3<f32>(1.0))), dist, material.fog_mode), cover);
        return out;
    }

    // 16: reflection and highlight.
    if (material.shading.x > 0.0 && frame.cloud_sun.w > 0.5) {
        lit = lit + reflection(c.rgb, n, in.world, vis, lamps) * material.shading.x;
    }
    lit = lit + specular_term(spec_texel, n, in.world, vis, lamps);
    out.colour = vec4<f32>(apply_fog(tone_saturation(lit), dist, material.fog_mode), cover);
    return out;
}

// ---- Shadow casters, silhouettes and the sun-shaft mask ----------------------------

struct CasterOut {
    @builtin(position) clip: vec4<f32>,
    @location(0) uv: vec2<f32>,
    @location(1) fade: f32,
};

fn bent_world(v: VertexIn, inst: Instance) -> vec4<f32> {
    let model = model_of(inst);
    return model * vec4<f32>(wind_shift(v.position, model, material.swing, material.sway.x, frame.eye.w), 1.0);
}

fn texel_alpha(uv: vec2<f32>, duv_dx: vec2<f32>, duv_dy: vec2<f32>) -> f32 {
    return textureSampleGrad(t_diffuse, s_diffuse, uv, duv_dx, duv_dy).a * material.color.a;
}

// A caster's bent vertex projected by `vp`, with its uv and fade.
fn caster_vertex(v: VertexIn, inst: Instance, vp: mat4x4<f32>) -> CasterOut {
    var out: CasterOut;
    out.clip = vp * bent_world(v, inst);
    out.uv = v.uv * material.uv_scale;
    out.fade = inst.params.y;
    return out;
}

@vertex
fn vs_shadow(v: VertexIn, inst: Instance) -> CasterOut {
    return caster_vertex(v, inst, frame.light_vp);
}

@fragment
fn fs_shadow(in: CasterOut) {
    let duv_dx = dpdx(in.uv);
    let duv_dy = dpdy(in.uv);
    let alpha = texel_alpha(in.uv, duv_dx, duv_dy);
    if (faded_out(in.clip.xy, in.fade)) {
        discard;
    }
    if (cutout_smooth() && cutout_share(duv_dx, duv_dy) > 0.5) {
        if (cutout_field(in.uv).x <= OUTLINE_LEVEL) {
            discard;
        }
    } else if (alpha <= max(material.alpha_cut, 0.5)) {
        discard;
    }
}

@vertex
fn vs_silhouette(v: VertexIn, inst: Instance) -> ObjectOut {
    var out = object_vertex(v, inst);
    let to_eye = frame.eye.xyz - out.world;
    let d = length(to_eye);
    if (d > 0.0) {
        out.world = out.world + to_eye / d * min(SILHOUETTE_PULL, 0.5 * d);
    }
    out.clip = frame.view_proj * vec4<f32>(out.world, 1.0);
    out.face = inst.params.w;
    return out;
}

// Distance in x and z from the camera's focus.
fn focus_distance(w: vec3<f32>) -> f32 {
    let focus = frame.eye.xyz + frame.cam_forward.xyz * frame.cam_forward.w;
    return length(w.xz - focus.xz);
}

@fragment
fn fs_silhouette(in: ObjectOut) -> @location(0) vec4<f32> {
    let alpha = texel_alpha(in.uv, dpdx(in.uv), dpdy(in.uv));
    let d = focus_distance(in.world);
    if (in.params.y >= 1.0 || alpha <= material.alpha_cut || d >= SHINE_FAR) {
        discard;
    }
    var shade = SHADE_FRIEND;
    if (u32(in.face + 0.5) == 3u) {
        shade = SHADE_HOSTILE;
    }
    return vec4<f32>(shade, SHADE_ALPHA * (1.0 - smoothstep(SHINE_NEAR, SHINE_FAR, d)));
}

@vertex
fn vs_mask(v: VertexIn, inst: Instance) -> CasterOut {
    return caster_vertex(v, inst, frame.view_proj);
}

@fragment
fn fs_mask(in: CasterOut) -> @location(0) vec4<f32> {
    let alpha = texel_alpha(in.uv, dpdx(in.uv), dpdy(in.uv));
    if (faded_out(in.clip.xy, in.fade) || alpha <= max(material.alpha_cut, 0.5)) {
        discard;
    }
    return vec4<f32>(1.0);
}
