// The terrain shader: the ground mesh of a map, its blended cell layers,
// overlay fans and border strips, the light map, weather and the ground tone.

@group(1) @binding(0) var ground: texture_2d_array<f32>;
@group(1) @binding(1) var ground_sampler: sampler;
@group(1) @binding(2) var cell_layers: texture_2d<u32>;
@group(1) @binding(3) var cell_weights: texture_2d<f32>;
@group(1) @binding(4) var lightmap: texture_2d<f32>;
@group(1) @binding(5) var lightmap_sampler: sampler;
@group(1) @binding(6) var ground_second: texture_2d_array<f32>;
@group(1) @binding(7) var contact_map: texture_2d<f32>;
@group(1) @binding(8) var overlay_index: texture_2d<u32>;
@group(1) @binding(9) var overlay_records: texture_2d<u32>;
@group(1) @binding(10) var ground_table: texture_2d<u32>;
@group(1) @binding(11) var ground_normal: texture_2d_array<f32>;

const PI: f32 = 3.14159265;
const OVERLAY_FADE_START: f32 = 33.6;
const OVERLAY_FADE_END: f32 = 40.6;
const STRIP_START: f32 = 0.25;
const STRIP_WIDTH: f32 = 0.25;
const STRIP_EDGE: f32 = 0.28;
const LIGHTMAP_SHADOW_SHARE: f32 = 0.65;
const GROUND_DETAIL_FLOOR: f32 = 0.15;
const GROUND_ROLLOFF_KNEE: f32 = 0.7;
// The fan's outer vertices 1..8 around the block centre, in cells.
const OVERLAY_RING = array<vec2<f32>, 8>(vec2<f32>(-1.0, -1.0), vec2<f32>(0.0, -1.0), vec2<f32>(1.0, -1.0),
                                         vec2<f32>(1.0, 0.0), vec2<f32>(1.0, 1.0), vec2<f32>(0.0, 1.0),
                                         vec2<f32>(-1.0, 1.0), vec2<f32>(-1.0, 0.0));
// The strip picture's corner for each of the sixteen strip states: a 4 x 4
// lattice over the picture, the state's low two bits across, the high two
// down.
const STRIP_UV = array<vec2<f32>, 16>(
    vec2<f32>(0.0, 0.0), vec2<f32>(0.333333, 0.0), vec2<f32>(0.666667, 0.0), vec2<f32>(1.0, 0.0),
    vec2<f32>(0.0, 0.333333), vec2<f32>(0.333333, 0.333333), vec2<f32>(0.666667, 0.333333), vec2<f32>(1.0, 0.333333),
    vec2<f32>(0.0, 0.666667), vec2<f32>(0.333333, 0.666667), vec2<f32>(0.666667, 0.666667), vec2<f32>(1.0, 0.666667),
    vec2<f32>(0.0, 1.0), vec2<f32>(0.333333, 1.0), vec2<f32>(0.666667, 1.0), vec2<f32>(1.0, 1.0));

struct TerrainOut {
    @builtin(position) clip: vec4<f32>,
    @location(0) world: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) cell: vec2<f32>,
    @location(3) shadow_pos: vec4<f32>,
};

@vertex
fn vs_terrain(v: VertexIn, inst: Instance) -> TerrainOut {
    let model = model_of(inst);
    let world = model * vec4<f32>(v.position, 1.0);
    var out: TerrainOut;
    var placed = world;
    if (frame.reflection.y > 0.5) {
        placed.y = placed.y + MIRROR_SHORE_SKIRT;
    }
    out.clip = frame.view_proj * placed;
    out.world = world.xyz;
    out.normal = (model * vec4<f32>(v.normal, 0.0)).xyz;
    out.cell = v.uv;
    out.shadow_pos = frame.light_vp * world;
    return out;
}

// ---- Reading the ground pictures --------------------------------------------------

// Where and how a fragment reads the ground pictures: the top coordinate and
// its gradients, the two side projections with their shares, and the
// detail share.
struct GroundView {
    tuv: vec2<f32>,
    tdx: vec2<f32>,
    tdy: vec2<f32>,
    repeats: f32,
    detail: f32,
    top: f32,
    side_x: f32,
    side_z: f32,
    // 1 for the top projection alone, 3 with the sides.
    projections: u32,
    xuv: vec2<f32>,
    xdx: vec2<f32>,
    xdy: vec2<f32>,
    zuv: vec2<f32>,
    zdx: vec2<f32>,
    zdy: vec2<f32>,
};

// One projection of the ground view (0 the top, 1 the side facing x, 2 the
// side facing z): its coordinate, gradients and share.
struct Projection {
    uv: vec2<f32>,
    gx: vec2<f32>,
    gy: vec2<f32>,
    share: f32,
};

fn ground_projection(v: GroundView, p: u32) -> Projection {
    var out = Projection(v.tuv, v.tdx, v.tdy, v.top);
    if (p == 1u) {
        out = Projection(v.xuv, v.xdx, v.xdy, v.side_x);
    } else if (p == 2u) {
        out = Projection(v.zuv, v.zdx, v.zdy, v.side_z);
    }
    return out;
}

// The table entry of a ground layer.
fn ground_entry(layer: u32) -> vec4<u32> {
    return textureLoad(ground_table, vec2<i32>(i32(layer & 15u), i32(layer >> 4u)), 0);
}

// Gradients that read no level finer than `lowest` of a texture `width`
// texels wide: each axis of the ellipse at least 1.1 * 2^lowest / width.
fn ground_gradient(g: vec2<f32>, lowest: u32, width: f32, fallback: vec2<f32>) -> vec2<f32> {
    if (lowest == 0u) {
        return g;
    }
    let least = 1.1 * exp2(f32(lowest)) / max(width, 1.0);
    let len = length(g);
    if (len >= least) {
        return g;
    }
    if (len <= 0.0) {
        return fallback * least;
    }
    return g / len * least;
}

// One picture read from one array: stage 0 the base pictures, 1 the second
// stage, 2 the normal maps.
fn ground_fetch(stage: u32, slice: u32, uv: vec2<f32>, gx: vec2<f32>, gy: vec2<f32>) -> vec4<f32> {
    if (stage == 0u) {
        return textureSampleGrad(ground, ground_sampler, uv, i32(slice), gx, gy);
    }
    if (stage == 1u) {
        return textureSampleGrad(ground_second, ground_sampler, uv, i32(slice), gx, gy);
    }
    return textureSampleGrad(ground_normal, ground_sampler, uv, i32(slice), gx, gy);
}

// A layer's picture of a stage (the normal maps use the second stage's
// slice and flags), with its lowest level and its flip.
fn ground_tap(layer: u32, stage: u32, uv: vec2<f32>, gx: vec2<f32>, gy: vec2<f32>) -> vec4<f32> {
    let e = ground_entry(layer);
    let s = min(stage, 1u);
    let slice = e[s];
    let flags = e[2u + s];
    var flip = vec2<f32>(1.0);
    if ((flags & 128u) != 0u) {
        flip = vec2<f32>(1.0, -1.0);
    }
    var width = f32(textureDimensions(ground).x);
    if (s == 1u) {
        width = f32(textureDimensions(ground_second).x);
    }
    let lowest = flags & 127u;
    let ax = ground_gradient(gx * flip, lowest, width, vec2<f32>(1.0, 0.0));
    let ay = ground_gradient(gy * flip, lowest, width, vec2<f32>(0.0, 1.0));
    return ground_fetch(stage, slice, uv * flip, ax, ay);
}

// Whether the ground is drawn in bytes: under the classic light or the
// Modern object cap.
fn ground_raw() -> bool {
    return classic_light_on() || frame.exposure.y > 1.0;
}

fn srgb_encode(c: vec3<f32>) -> vec3<f32> {
    let x = clamp(c, vec3<f32>(0.0), vec3<f32>(1.0));
    return select(1.055 * pow(x, vec3<f32>(1.0 / 2.4)) - 0.055, x * 12.92, x <= vec3<f32>(0.0031308));
}

fn srgb_decode(c: vec3<f32>) -> vec3<f32> {
    let x = clamp(c, vec3<f32>(0.0), vec3<f32>(1.0));
    return select(pow((x + 0.055) / 1.055, vec3<f32>(2.4)), x / 12.92, x <= vec3<f32>(0.04045));
}

// A layer's picture as the ground uses it: in bytes when the ground is drawn
// in bytes.
fn ground_sample(layer: u32, stage: u32, uv: vec2<f32>, gx: vec2<f32>, gy: vec2<f32>) -> vec4<f32> {
    let t = ground_tap(layer, stage, uv, gx, gy);
    if (ground_raw()) {
        return vec4<f32>(srgb_encode(t.rgb), t.a);
    }
    return t;
}

// One projection's reading: the second stage alone for detail-only layers or
// a full detail share, the base picture (repeated) for none, else their mix.
fn ground_reading(layer: u32, detail_only: bool, v: GroundView, uv: vec2<f32>, gx: vec2<f32>, gy: vec2<f32>) -> vec4<f32> {
    if (detail_only || v.detail >= 1.0) {
        return ground_sample(layer, 1u, uv, gx, gy);
    }
    let base = ground_sample(layer, 0u, uv * v.repeats, gx * v.repeats, gy * v.repeats);
    if (v.detail <= 0.0) {
        return base;
    }
    return mix(base, ground_sample(layer, 1u, uv, gx, gy), v.detail);
}

// The reading of every projection by its share. The projections are walked
// in a loop (one when the side projections are off) so that the picture is
// read from one place in the program.
fn ground_picture(layer: u32, detail_only: bool, v: GroundView) -> vec4<f32> {
    var c = vec4<f32>(0.0);
    for (var p = 0u; p < v.projections; p = p + 1u) {
        let q = ground_projection(v, p);
        if (q.share > 0.0) {
            c = c + ground_reading(layer, detail_only, v, q.uv, q.gx, q.gy) * q.share;
        }
    }
    return c;
}

// ---- Detail normals ----------------------------------------------------------------

// The normal map's tangent-space slope of a layer.
fn ground_normal_xy(layer: u32, uv: vec2<f32>, gx: vec2<f32>, gy: vec2<f32>) -> vec2<f32> {
    var xy = ground_tap(layer, 2u, uv, gx, gy).rg * 2.0 - 1.0;
    if ((ground_entry(layer)[3] & 128u) != 0u) {
        xy.y = -xy.y;
    }
    return xy;
}

// The normal bent by a slope along the tangent t and the bitangent b.
fn ground_bend(n: vec3<f32>, xy: vec2<f32>, t: vec3<f32>, b: vec3<f32>) -> vec3<f32> {
    return normalize(n + t * xy.x + b * xy.y);
}

// The detail normal of a layer: each projection's slope bent about its own
// tangent and bitangent (x and z on the top, z and y or x and y on the
// sides), weighted by the shares, walked like the pictures.
fn ground_detail_normal(layer: u32, n: vec3<f32>, v: GroundView) -> vec3<f32> {
    var bent = vec3<f32>(0.0);
    for (var p = 0u; p < v.projections; p = p + 1u) {
        let q = ground_projection(v, p);
        var t = vec3<f32>(1.0, 0.0, 0.0);
        var b = vec3<f32>(0.0, 0.0, 1.0);
        if (p == 1u) {
            t = vec3<f32>(0.0, 0.0, 1.0);
        }
        if (p > 0u) {
            b = vec3<f32>(0.0, 1.0, 0.0);
        }
        if (q.share > 0.0) {
            bent = bent + ground_bend(n, ground_normal_xy(layer, q.uv, q.gx, q.gy), t, b) * q.share;
        }
    }
    return normalize(mix(n, normalize(bent), clamp(frame.fog_b.w, 0.0, 1.0)));
}

// ---- Overlay fans -----------------------------------------------------------------

// The two texels of overlay record `r`.
fn overlay_record(r: u32, half: u32) -> vec4<u32> {
    let width = max(textureDimensions(overlay_records).x, 1u);
    let i = 2u * r + half;
    return textureLoad(overlay_records, vec2<i32>(i32(i % width), i32(i / width)), 0);
}

// The alpha byte of fan vertex v.
fn overlay_alpha(t0: vec4<u32>, v: u32) -> f32 {
    return f32((t0[1u + v / 4u] >> (8u * (v % 4u))) & 255u) / 255.0;
}

// The strip state of fan vertex v.
fn overlay_state(t1: vec4<u32>, v: u32) -> u32 {
    return (t1[v / 8u] >> (4u * (v % 8u))) & 15u;
}

// The fan a cell point falls in: its block's records (count 0 outside the
// index or for a block without records), the sector's outer vertices and
// the barycentric weights (centre, va, vb) with the pixel gradients of the
// last two.
struct Fan {
    count: u32,
    first: u32,
    va: u32,
    vb: u32,
    w: vec3<f32>,
    wdx: vec2<f32>,
    wdy: vec2<f32>,
};

fn overlay_ground(cell: vec2<f32>, cdx: vec2<f32>, cdy: vec2<f32>) -> Fan {
    var fan: Fan;
    fan.count = 0u;
    let blocks = vec2<i32>(textureDimensions(overlay_index));
    let block = vec2<i32>(floor(cell / 2.0));
    if (any(block < vec2<i32>(0)) || any(block >= blocks)) {
        return fan;
    }
    let index = textureLoad(overlay_index, block, 0).x;
    fan.count = index >> 24u;
    fan.first = index & 0xFFFFFFu;
    let d = cell - (2.0 * vec2<f32>(block) + 1.0);
    let t = u32((i32(floor((atan2(d.y, d.x) + 0.75 * PI) / (0.25 * PI))) + 8) % 8);
    let next = (t + 1u) % 8u;
    let a = OVERLAY_RING[t];
    let b = OVERLAY_RING[next];
    let det = a.x * b.y - a.y * b.x;
    let wa = (d.x * b.y - d.y * b.x) / det;
    let wb = (a.x * d.y - a.y * d.x) / det;
    fan.w = vec3<f32>(1.0 - wa - wb, wa, wb);
    // The weights are linear in the cell point.
    fan.wdx = vec2<f32>(cdx.x * b.y - cdx.y * b.x, a.x * cdx.y - a.y * cdx.x) / det;
    fan.wdy = vec2<f32>(cdy.x * b.y - cdy.y * b.x, a.x * cdy.y - a.y * cdy.x) / det;
    fan.va = t + 1u;
    fan.vb = next + 1u;
    return fan;
}

// One overlay record at the fan point: its layer, edge flag, alpha (the
// first record whole) and flat colour.
struct FanLayer {
    layer: u32,
    edge: bool,
    alpha: f32,
    flat_colour: vec3<f32>,
};

fn overlay_layer(fan: Fan, k: u32) -> FanLayer {
    let t0 = overlay_record(fan.first + k, 0u);
    let t1 = overlay_record(fan.first + k, 1u);
    var r: FanLayer;
    r.layer = t0.x & 0xFFFFu;
    r.edge = ((t0.x >> 16u) & 1u) != 0u;
    r.alpha = 1.0;
    if (k > 0u) {
        if (r.edge) {
            let uc = STRIP_UV[overlay_state(t1, 0u)];
            let ua = STRIP_UV[overlay_state(t1, fan.va)];
            let ub = STRIP_UV[overlay_state(t1, fan.vb)];
            let suv = uc * fan.w.x + ua * fan.w.y + ub * fan.w.z;
            let sdx = (ua - uc) * fan.wdx.x + (ub - uc) * fan.wdx.y;
            let sdy = (ua - uc) * fan.wdy.x + (ub - uc) * fan.wdy.y;
            r.alpha = ground_tap(r.layer, 1u, suv, sdx, sdy).a;
        } else {
            r.alpha = overlay_alpha(t0, 0u) * fan.w.x + overlay_alpha(t0, fan.va) * fan.w.y + overlay_alpha(t0, fan.vb) * fan.w.z;
        }
    }
    r.flat_colour = vec3<f32>(f32((t1.z >> 16u) & 255u), f32((t1.z >> 8u) & 255u), f32(t1.z & 255u)) / 255.0;
    if (!ground_raw()) {
        r.flat_colour = srgb_decode(r.flat_colour);
    }
    return r;
}

// ---- Layer blending ----------------------------------------------------------------

// The layer blend at a cell point: the four cells around the blend point
// (their layers, weights and smooth bilinear shares), the pair that the
// border strip splits and the under layer's cut.
struct Blend {
    l0: vec4<u32>,
    l1: vec4<u32>,
    l2: vec4<u32>,
    l3: vec4<u32>,
    w0: vec4<f32>,
    w1: vec4<f32>,
    w2: vec4<f32>,
    w3: vec4<f32>,
    share: vec4<f32>,
    paired: bool,
    over: u32,
    over_w: f32,
    other: u32,
    other_w: f32,
    cut_on: bool,
    detail: u32,
    cut: f32,
    under: u32,
    under_w: f32,
};

// A layer's share in one cell.
fn cell_share(layers: vec4<u32>, weights: vec4<f32>, layer: u32) -> f32 {
    return dot(select(vec3<f32>(0.0), weights.xyz, layers.xyz == vec3<u32>(layer)), vec3<f32>(1.0));
}

// A layer's share in each of the four cells.
fn cell_shares(bl: Blend, layer: u32) -> vec4<f32> {
    return vec4<f32>(cell_share(bl.l0, bl.w0, layer), cell_share(bl.l1, bl.w1, layer), cell_share(bl.l2, bl.w2, layer),
                     cell_share(bl.l3, bl.w3, layer));
}

// How far a layer's share differs between the four cells.
fn share_range(bl: Blend, layer: u32) -> f32 {
    let s = cell_shares(bl, layer);
    return max(max(s.x, s.y), max(s.z, s.w)) - min(min(s.x, s.y), min(s.z, s.w));
}

// A layer's weight at the point, equal layer numbers merged.
fn merged_weight(bl: Blend, layer: u32) -> f32 {
    return dot(cell_shares(bl, layer), bl.share);
}

// The layer of slot n (cell n / 3, layer n % 3).
fn slot_layer(bl: Blend, n: u32) -> u32 {
    let c = n / 3u;
    var l = bl.l0;
    if (c == 1u) {
        l = bl.l1;
    } else if (c == 2u) {
        l = bl.l2;
    } else if (c == 3u) {
        l = bl.l3;
    }
    return l[n % 3u];
}

// The first slot that holds a layer: where its merged entry stands.
fn first_slot(bl: Blend, layer: u32) -> u32 {
    let k = vec3<u32>(0u, 1u, 2u);
    let none = vec3<u32>(99u);
    let x = vec3<u32>(layer);
    let m = min(min(select(none, k, bl.l0.xyz == x), select(none, k + 3u, bl.l1.xyz == x)),
                min(select(none, k + 6u, bl.l2.xyz == x), select(none, k + 9u, bl.l3.xyz == x)));
    return min(min(m.x, m.y), m.z);
}

// A layer's weight after the border strip and the under layer's cut.
fn blended_weight(bl: Blend, layer: u32) -> f32 {
    var w = merged_weight(bl, layer);
    if (bl.paired && layer == bl.over) {
        w = bl.over_w;
    } else if (bl.paired && layer == bl.other) {
        w = bl.other_w;
    }
    if (bl.cut_on && layer == bl.detail) {
        w = w * bl.cut;
    }
    return w;
}

// The strip coordinate for a blend t of the over layer (1 all over).
fn strip_u(t: f32) -> f32 {
    if (t >= 0.5) {
        return STRIP_EDGE * (2.0 - 2.0 * t);
    }
    return STRIP_EDGE + (1.0 - STRIP_EDGE) * (1.0 - 2.0 * t);
}

fn layer_blend(cell: vec2<f32>, cdx: vec2<f32>, cdy: vec2<f32>, v: GroundView) -> Blend {
    var bl: Blend;
    let last = vec2<i32>(max(i32(frame.terrain.x) - 1, 0));
    let g = cell - 0.5;
    let base = vec2<i32>(floor(g));
    let f = g - floor(g);
    let s = f * f * (3.0 - 2.0 * f);
    let c0 = clamp(base, vec2<i32>(0), last);
    let c1 = clamp(base + vec2<i32>(1, 0), vec2<i32>(0), last);
    let c2 = clamp(base + vec2<i32>(0, 1), vec2<i32>(0), last);
    let c3 = clamp(base + vec2<i32>(1, 1), vec2<i32>(0), last);
    bl.l0 = textureLoad(cell_layers, c0, 0);
    bl.l1 = textureLoad(cell_layers, c1, 0);
    bl.l2 = textureLoad(cell_layers, c2, 0);
    bl.l3 = textureLoad(cell_layers, c3, 0);
    bl.w0 = textureLoad(cell_weights, c0, 0);
    bl.w1 = textureLoad(cell_weights, c1, 0);
    bl.w2 = textureLoad(cell_weights, c2, 0);
    bl.w3 = textureLoad(cell_weights, c3, 0);
    bl.share = vec4<f32>((1.0 - s.x) * (1.0 - s.y), s.x * (1.0 - s.y), (1.0 - s.x) * s.y, s.x * s.y);

    // The under layer: named by the heaviest cell that marks one.
    let marked = select(vec4<f32>(-1.0), bl.share, vec4<f32>(bl.w0.w, bl.w1.w, bl.w2.w, bl.w3.w) > vec4<f32>(0.0));
    bl.under_w = max(max(max(marked.x, marked.y), max(marked.z, marked.w)), 0.0);
    bl.under = bl.l0.w;
    if (marked.w == bl.under_w) {
        bl.under = bl.l3.w;
    }
    if (marked.z == bl.under_w) {
        bl.under = bl.l2.w;
    }
    if (marked.y == bl.under_w) {
        bl.under = bl.l1.w;
    }
    if (marked.x == bl.under_w) {
        bl.under = bl.l0.w;
    }

    // The two heaviest entries (ties keep the earlier), the heaviest
    // detail-only one, the entry count and the total, in one walk.
    var first = 0u;
    var first_w = -1.0;
    var second = 0u;
    var second_w = -1.0;
    var detail_w = -1.0;
    var total = 0.0;
    var entries = 0u;
    for (var n = 0u; n < 12u; n = n + 1u) {
        let layer = slot_layer(bl, n);
        if (first_slot(bl, layer) == n) {
            let w = merged_weight(bl, layer);
            entries = entries + 1u;
            total = total + w;
            if (w > first_w) {
                second = first;
                second_w = first_w;
                first = layer;
                first_w = w;
            } else if (w > second_w) {
                second = layer;
                second_w = w;
            }
            if (f32(layer) >= frame.ground.w && w > detail_w) {
                bl.detail = layer;
                detail_w = w;
            }
        }
    }
    let strip_v = (cell.x + cell.y) / frame.terrain.y;
    let strip_dx = vec2<f32>(STRIP_WIDTH * max(abs(cdx.x), abs(cdx.y)), v.tdx.x + v.tdx.y);
    let strip_dy = vec2<f32>(STRIP_WIDTH * max(abs(cdy.x), abs(cdy.y)), v.tdy.x + v.tdy.y);

    // The border strip between the two heaviest layers: the higher layer
    // number lies over the other.
    bl.paired = first_w > 0.0 && second_w > 0.0;
    bl.cut_on = false;
    if (bl.paired) {
        bl.over = max(first, second);
        bl.other = min(first, second);
        let pair = first_w + second_w;
        let t = merged_weight(bl, bl.over) / pair;
        var border = clamp(2.0 * share_range(bl, bl.over), 0.0, 1.0);
        if (TERRAIN_NO_STRIP) {
            border = 0.0;
        }
        var r = t;
        if (border > 0.0) {
            let strip = ground_tap(bl.over, 1u, vec2<f32>(STRIP_START + STRIP_WIDTH * clamp(strip_u(t), 0.0, 1.0), strip_v), strip_dx, strip_dy).a;
            let has = 1.0 - smoothstep(0.3, 0.6, ground_tap(bl.over, 1u, vec2<f32>(STRIP_START + STRIP_WIDTH * 0.95, strip_v), strip_dx, strip_dy).a);
            r = mix(t, strip, border * has);
        }
        bl.over_w = pair * r;
        bl.other_w = pair * (1.0 - r);
    }

    // The under layer shows through the heaviest detail-only layer, by that
    // layer's own strip.
    var added = false;
    if (bl.under_w > 0.0 && entries < 11u && detail_w >= 0.0) {
        let dw = blended_weight(bl, bl.detail);
        let d = clamp(2.0 * share_range(bl, bl.detail), 0.0, 1.0);
        let t = dw / max(total, 0.000001);
        let strip = ground_tap(bl.detail, 1u, vec2<f32>(STRIP_START + STRIP_WIDTH * clamp(strip_u(t), 0.0, 1.0), strip_v), strip_dx, strip_dy).a;
        bl.cut = mix(1.0, strip, d);
        if (dw > 0.0 && d > 0.0) {
            bl.cut_on = true;
            bl.under_w = bl.under_w * (1.0 - bl.cut);
            added = true;
        }
    }
    if (!added) {
        bl.under_w = 0.0;
    }
    return bl;
}

// ---- The ground tone ---------------------------------------------------------------

fn ground_toned(c: vec3<f32>) -> vec3<f32> {
    let word = frame.sky_layer.w;
    if (word == 0.0) {
        return c;
    }
    var v = srgb_encode(c);
    if (word > 0.0) {
        v = v * word;
    }
    let shoulder = GROUND_ROLLOFF_KNEE + (1.0 - GROUND_ROLLOFF_KNEE) * (1.0 - exp(-(v - GROUND_ROLLOFF_KNEE) / (1.0 - GROUND_ROLLOFF_KNEE)));
    return srgb_decode(select(v, shoulder, v > vec3<f32>(GROUND_ROLLOFF_KNEE)));
}

fn grey_of(c: vec3<f32>) -> f32 {
    return dot(c, vec3<f32>(0.30, 0.59, 0.11));
}

@fragment
fn fs_terrain(in: TerrainOut) -> @location(0) vec4<f32> {
    // Screen derivatives first, while the whole quad runs.
    let side = max(frame.terrain.x, 1.0);
    let cell = in.cell;
    let cdx = dpdx(cell);
    let cdy = dpdy(cell);
    let wdx = dpdx(in.world);
    let wdy = dpdy(in.world);
    if (below_reflection_plane(in.world)) {
        discard;
    }

    // 1: set-up.
    let n = normalize(in.normal);
    let focus = frame.eye.xyz + frame.cam_forward.xyz * frame.cam_forward.w;
    let o = 1.0 - smoothstep(OVERLAY_FADE_START * frame.fog_b.y, OVERLAY_FADE_END * frame.fog_b.y, length(in.world.xz - focus.xz));
    var bias = frame.cam_up.w;
    if (TERRAIN_NO_BIAS) {
        bias = 1.0;
    }
    if (TERRAIN_MIP0) {
        bias = bias * 0.0001;
    }
    var v: GroundView;
    v.tuv = cell / frame.terrain.y;
    v.tdx = cdx / frame.terrain.y * bias;
    v.tdy = cdy / frame.terrain.y * bias;
    v.repeats = frame.terrain2.x;
    v.detail = mix(1.0 - frame.terrain2.y, frame.cam_right.w, o);
    v.top = 1.0;
    v.side_x = 0.0;
    v.side_z = 0.0;
    v.projections = 1u;
    let period = 1.4 * frame.terrain.y;
    v.xuv = in.world.zy / period;
    v.xdx = wdx.zy / period * bias;
    v.xdy = wdy.zy / period * bias;
    v.zuv = in.world.xy / period;
    v.zdx = wdx.xy / period * bias;
    v.zdy = wdy.xy / period * bias;
    if (frame.ground.x > 0.5) {
        let top = smoothstep(frame.ground.y, frame.ground.z, n.y);
        let x2 = n.x * n.x;
        let z2 = n.z * n.z;
        if (x2 >= 0.00001 || z2 >= 0.00001) {
            v.top = top;
            v.side_x = (1.0 - top) * x2 / (x2 + z2);
            v.side_z = (1.0 - top) * z2 / (x2 + z2);
            v.projections = 3u;
        }
    }
    let last = i32(side) - 1;
    let own = clamp(vec2<i32>(floor(cell)), vec2<i32>(0), vec2<i32>(last));

    // 3: detail normal.
    var dn = n;
    if (frame.fog_b.w > 0.0) {
        dn = ground_detail_normal(textureLoad(cell_layers, own, 0).x, n, v);
    }

    // 4: overlay fans.
    var block_share = (1.0 - frame.cam_right.w) * o;
    if (TERRAIN_NO_STRIP) {
        block_share = 0.0;
    }
    var fan: Fan;
    fan.count = 0u;
    if (!TERRAIN_NO_FAN) {
        fan = overlay_ground(cell, cdx, cdy);
    }
    let fanned = fan.count > 0u;
    var bl: Blend;
    if (!fanned) {
        bl = layer_blend(cell, cdx, cdy, v);
    }

    // 8 (and the fans): the pictures, read in one walk. A block with records
    // lays them over each other in order; without one the layers' entries
    // (slots 0..11, each layer at its first slot) and the under layer
    // (slot 12) give the weighted mean.
    var steps = 13u;
    if (fanned) {
        steps = fan.count;
    }
    var fanned_colour = vec3<f32>(0.0);
    var sum = vec3<f32>(0.0);
    var weight = 0.0;
    for (var n = 0u; n < steps; n = n + 1u) {
        var layer = 0u;
        var w = 0.0;
        var record: FanLayer;
        if (fanned) {
            record = overlay_layer(fan, n);
            layer = record.layer;
            w = 1.0;
        } else if (n < 12u) {
            layer = slot_layer(bl, n);
            if (first_slot(bl, layer) == n) {
                w = blended_weight(bl, layer);
            }
        } else {
            layer = bl.under;
            w = bl.under_w;
        }
        if (w > 0.0) {
            var detail_only = f32(layer) >= frame.ground.w;
            if (fanned) {
                detail_only = record.edge;
            }
            // An edge record's colour is its layer's second-stage picture,
            // mixed with its flat colour by the block share.
            let picture = ground_picture(layer, detail_only, v).rgb;
            if (fanned) {
                var c = picture;
                if (record.edge) {
                    c = mix(picture, record.flat_colour, block_share);
                }
                fanned_colour = mix(fanned_colour, c, clamp(record.alpha, 0.0, 1.0));
            } else {
                sum = sum + picture * w;
                weight = weight + w;
            }
        }
    }
    var colour = sum / max(weight, 0.000001);
    if (fanned) {
        colour = fanned_colour;
    }

    // 9: light.
    let raw = ground_raw();
    var linear = colour;
    if (raw) {
        linear = srgb_decode(colour);
    }
    let effect = effect_light_on(in.world, dn, true);
    var point = lit_decode(effect);
    var factor = vec3<f32>(1.0);
    var byte_light = vec3<f32>(-1.0);
    let cloud = cloud_visibility(in.world);
    let sun_dir = normalize(frame.sun_dir.xyz);
    if (frame.terrain.z > 0.5) {
        let map = textureSampleLevel(lightmap, lightmap_sampler, cell / side, 0.0);
        var sun = map.r;
        if (!classic_light_on()) {
            sun = sun * cloud;
        }
        if (frame.fog_b.w > 0.0) {
            let nl = dot(n, sun_dir);
            sun = sun * clamp(1.0 + (dot(dn, sun_dir) - nl) / max(nl, GROUND_DETAIL_FLOOR), 1.0 - frame.look.z, 1.0 + frame.look.z);
        }
        let r = frame.map_sun.w;
        var light = vec3<f32>(0.0);
        if (r >= 0.0) {
            light = frame.map_sun.rgb * sun * r + frame.map_sky.rgb * map.g * (2.0 - r);
        } else {
            light = frame.map_sun.rgb * sun * -r + frame.map_sky.rgb * map.g * (1.0 + sun * r);
        }
        let shade = clamp(ground_shadow_cover(in.shadow_pos) * frame.reflection.z * SHADOW_GAIN, 0.0, 1.0) * LIGHTMAP_SHADOW_SHARE * map.r;
        let lit = clamp(light * frame.map_sky.w, vec3<f32>(0.0), vec3<f32>(1.0)) * (1.0 - shade);
        if (frame.exposure.y > 1.0) {
            factor = pow(min(2.0 * lit, vec3<f32>(frame.exposure.x)), vec3<f32>(frame.ambient.w));
        } else {
            let doubled = min(2.0 * (lit + effect), vec3<f32>(frame.exposure.x));
            factor = pow(doubled, vec3<f32>(frame.ambient.w));
            point = vec3<f32>(0.0);
            if (classic_light_on()) {
                byte_light = doubled;
            }
        }
    }

    // 10: the lit ground.
    var result = linear * factor + linear * point;
    if (raw && byte_light.x >= 0.0) {
        result = srgb_decode(min(colour * byte_light, vec3<f32>(1.0)));
    }

    // 11: damp, puddles and rain rings.
    let here = surface_weather(in.world);
    let dist = distance(in.world, frame.eye.xyz);
    if (frame.wind_gust.w > 0.5) {
        let level = smoothstep(0.90, 0.985, n.y);
        let wetness = here.x;
        let wet = wet_patch(in.world, wetness);
        if (wet > 0.003) {
            let grey = vec3<f32>(grey_of(result));
            result = mix(result, max(mix(grey, result, 1.08), vec3<f32>(0.0)) * 0.70, wet) +
                     damp_sheen(dn, in.world, cloud, wet * (0.4 + 0.6 * level)) * 0.6;
        }
        let capacity = surface_capacity(in.world);
        let fill = here.z * capacity * sqrt(capacity) * level * smoothstep(0.25, 0.6, wetness);
        var depth = -1.0;
        if (fill > 0.004) {
            depth = 1.2 * fill - (1.0 - puddle_shape(in.world.xz));
        }
        let puddle = smoothstep(0.0, 0.06, depth);
        if (puddle > 0.002) {
            let fade = 1.0 - smoothstep(35.0, 60.0, dist);
            let rain = frame.weather.x;
            var slope = vec2<f32>(0.0);
            if (rain * fade > 0.01) {
                var ring_layers = 1u;
                if (dist < 25.0) {
                    ring_layers = 2u;
                }
                slope = rain_ripples(in.world.xz, frame.eye.w, rain, ring_layers) * fade;
            }
            let pn = normalize(vec3<f32>(-slope.x, 1.0, -slope.y));
            let view = normalize(in.world - frame.eye.xyz);
            let rv = reflect(view, pn);
            let cosv = clamp(-dot(view, pn), 0.0, 1.0);
            let fresnel = max(0.02 + 0.98 * pow(1.0 - cosv, 5.0), 0.14);
            let sky = sky_reflection(rv, 0.0);
            let water = 0.62 * result * (1.0 - fresnel) + 0.8 * sky * fresnel +
                        pow(max(dot(rv, sun_dir), 0.0), 600.0) * cloud * decode(frame.directed.rgb) * 2.0 +
                        vec3<f32>(clamp(1.6 * length(slope), 0.0, 1.0) * grey_of(sky) * 0.35);
            result = result * (1.0 - 0.25 * smoothstep(0.0, 0.05, depth + 0.05) * (1.0 - puddle));
            result = mix(result, water, puddle);
        }
    } else {
        result = result * (1.0 - 0.15 * here.x);
    }

    // 12: contact shadows.
    result = result * (1.0 - textureSampleLevel(contact_map, lightmap_sampler, cell / side, 0.0).r);

    // 13: snow.
    if (frame.reflection.y < 0.5 && here.y > 0.003) {
        let snow = vec3<f32>(0.90, 0.92, 0.96) * (0.85 + 0.30 * clamp(grey_of(linear), 0.0, 1.0)) *
                   clamp(grey_of(factor) * 1.3, 0.45, 1.1);
        result = mix(result, snow, here.y * smoothstep(0.62, 0.92, n.y) * 0.95);
    }

    // 14-15: tone and fog.
    result = ground_toned(result);
    return vec4<f32>(apply_fog(tone_saturation(result), dist, 0.0), 1.0);
}
