// expect: 3:23 two resources
@group(0) @binding(0) var<uniform> a: vec4<f32>;
@group(0) @binding(0) var<uniform> b: vec4<f32>;
@compute @workgroup_size(1) fn cs() { let x = a + b; }
