// The sky shader: the dome, sun and moon discs, stars, the cloud layer and the
// classic dome, drawn as one full-screen triangle.
//
// Work in progress: the view record and the group-1 bindings are in place;
// the programs follow.

// The view basis scaled by the tangents of the half view angles; forward.w
// picks what is drawn: 1 discs and stars, 2 stars only, 0 neither.
struct SkyView {
    right: vec4<f32>,
    up: vec4<f32>,
    forward: vec4<f32>,
};

@group(1) @binding(0) var<uniform> view: SkyView;
