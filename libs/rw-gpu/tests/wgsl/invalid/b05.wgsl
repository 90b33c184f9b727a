// expect: 3:15 needs f32
fn f() -> f32 {
  return modf(1i).whole;
}
