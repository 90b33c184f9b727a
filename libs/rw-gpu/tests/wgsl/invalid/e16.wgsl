// expect: 3:11 invalid swizzle
fn f(v: vec4<f32>) -> f32 {
  return v.xg.x;
}
