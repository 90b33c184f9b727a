// expect: 12:3 'set' must only be called from uniform control flow (it uses 'textureSample')
@group(0) @binding(0) var t: texture_2d<f32>;
@group(0) @binding(1) var s: sampler;
var<private> result: vec4<f32>;
fn set(uv: vec2<f32>) { result = textureSample(t, s, uv); }
@fragment
fn fs(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {
  switch (i32(uv.x * 4.0)) {
    case 0: { return vec4(1.0); }
    default: {}
  }
  set(uv);
  return result;
}
