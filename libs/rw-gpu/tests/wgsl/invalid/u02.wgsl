// expect: 8:10 'textureSample' must only be called from uniform control flow
@group(0) @binding(0) var t: texture_2d<f32>;
@group(0) @binding(1) var s: sampler;
@fragment
fn fs(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {
  if (uv.x > 0.5) { return vec4(0.0); }
  let c = uv * 2.0;
  return textureSample(t, s, c);
}
