// Faces: the face-slot table (eight slots) and the face paint and lids.
//
// Work in progress: the record and its binding are in place; the paint and
// lid functions follow.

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
