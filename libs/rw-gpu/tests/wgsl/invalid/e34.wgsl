// expect: 3:16 expected
fn f(a: i32, b: i32, c: i32) -> bool {
  return a < b < c;
}
