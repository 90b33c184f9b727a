// expect: 3:17 location out of range
const first = 250u;
@fragment fn fs(@location(first + 6u) v: f32) -> @location(0) vec4<f32> {
  return vec4(v);
}
