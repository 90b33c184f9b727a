// expect: 3:10 unknown function
fn f() -> f32 {
  return frobnicate(1.0);
}
