// Faces: the face-slot table (eight slots) and the face paint and lids.

// One face: the face submesh's vertex range (first, end; the head's teeth and
// mouth vertices), the mouth, the down direction with the mouth's opening and
// the left lid's closure, the eyes (u, v, radius, the right lid's closure on
// the left eye's w), the lids, the lips and the head (z: the jaw's opening).
struct FaceSlot {
    range: vec4<u32>,
    mouth: vec4<f32>,
    down: vec4<f32>,
    eye_left: vec4<f32>,
    eye_right: vec4<f32>,
    lid: vec4<f32>,
    lip: vec4<f32>,
    head: vec4<f32>,
};

@group(2) @binding(6) var<uniform> faces: array<FaceSlot, 8>;

// The face mark of a vertex: the slot number on a face submesh's vertices,
// 16 + slot on a head's teeth and mouth vertices, else 0.
fn face_flag(w: f32, index: u32) -> f32 {
    let slot = u32(max(w - 1.0, 0.0) + 0.5);
    if (slot == 0u || slot > 8u) {
        return 0.0;
    }
    let f = faces[slot - 1u];
    if (index >= f.range.x && index < f.range.y) {
        return f32(slot);
    }
    if (index >= f.range.z && index < f.range.w) {
        return f32(16u + slot);
    }
    return 0.0;
}

// A closing lid over one eye (centre and radius in `eye`), drawn from the top
// down as far as `closure`.
fn face_lid(c: vec3<f32>, uv: vec2<f32>, eye: vec4<f32>, closure: f32, f: FaceSlot) -> vec3<f32> {
    if (closure <= 0.01 || eye.z <= 0.0 || length(f.down.xy) < 1e-8) {
        return c;
    }
    let up = -normalize(f.down.xy);
    let side = vec2<f32>(up.y, -up.x);
    let r = 1.15 * eye.z;
    let hx = dot(uv - eye.xy, side) / r;
    let hy = dot(uv - eye.xy, up) / (0.6 * r);
    let top = 1.0 - 2.0 * closure;
    let d2 = hx * hx + hy * hy;
    if (d2 > 1.0 || hy < top) {
        return c;
    }
    let lid = decode(f.lid.rgb * (0.45 + 0.55 * clamp((hy - top) / 0.25, 0.0, 1.0)));
    return mix(c, lid, clamp((1.0 - sqrt(d2)) / 0.2, 0.0, 1.0));
}

// The painted face: the open mouth with its teeth and both lids; a head's
// teeth and mouth vertices darken as the jaw closes.
fn face_paint(mark: f32, uv: vec2<f32>, tex: vec4<f32>) -> vec4<f32> {
    if (mark > 16.5) {
        let f = faces[(u32(mark + 0.5) - 17u) & 7u];
        return vec4<f32>(tex.rgb * mix(0.30, 1.0, smoothstep(0.0, 0.6, f.head.z)), tex.a);
    }
    let f = faces[(u32(mark + 0.5) - 1u) & 7u];
    var c = tex.rgb;
    let open = f.down.z;
    if (open > 0.01) {
        let h = f.mouth.zw;
        let d = f.down.xy;
        let det = h.x * d.y - h.y * d.x;
        if (abs(det) > 1e-12) {
            let r = uv - f.mouth.xy;
            let a = (r.x * d.y - r.y * d.x) / det;
            let b = (h.x * r.y - h.y * r.x) / det;
            let span = 1.0 - a * a;
            let upper = 0.45 * open * span;
            let lower = 1.5 * open * span;
            if (abs(a) < 1.0 && b >= -upper && b <= lower) {
                let edge = min(b + upper, lower - b) / max(0.25 * (upper + lower), 1e-6);
                let teeth = 0.55 * smoothstep(0.35, 0.6, open) * (1.0 - smoothstep(0.25, 0.5, abs(a))) *
                            (1.0 - smoothstep(-0.6 * upper, -0.1 * upper, b));
                let inside = decode(mix(f.lip.rgb * vec3<f32>(0.22, 0.12, 0.12), vec3<f32>(0.80, 0.76, 0.68), teeth));
                c = mix(c, inside, clamp(edge, 0.0, 1.0) * clamp(4.0 * open, 0.0, 1.0) *
                                   (1.0 - smoothstep(0.7, 0.95, abs(a))));
            }
        }
    }
    c = face_lid(c, uv, f.eye_left, f.down.w, f);
    c = face_lid(c, uv, f.eye_right, f.eye_left.w, f);
    return vec4<f32>(c, tex.a);
}
