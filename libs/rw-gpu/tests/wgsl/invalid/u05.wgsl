// expect: 10:9 'dpdx' must only be called from uniform control flow
@fragment
fn fs(@location(0) v: f32) -> @location(0) vec4<f32> {
  var k = 1.0;
  if (v > 0.0) {
    k = 2.0;
  }
  var r = 0.0;
  if (k > 1.5) {
    r = dpdx(v);
  }
  return vec4(r);
}
