// expect: 5:11 barriers belong to compute shaders
var<workgroup> lanes: array<u32, 64>;
@fragment
fn fs() -> @location(0) vec4<f32> {
  let v = workgroupUniformLoad(&lanes);
  return vec4(f32(v[0]));
}
