// expect: 6:3 workgroup variables belong
var<workgroup> w: u32;
@fragment
fn fs() -> @location(0) vec4<f32> {
  var x = 0u;
  w = x;
  return vec4(1.0);
}
