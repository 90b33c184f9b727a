// expect: 4:3 must be at a multiple of 16
struct U {
  a: f32,
  b: array<f32, 4>,
}
@group(0) @binding(0) var<uniform> u: U;
