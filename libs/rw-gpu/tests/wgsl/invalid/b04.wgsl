// expect: 3:10 needs an i32 exponent
fn f(x: f32) -> f32 {
  return ldexp(x, 2u);
}
