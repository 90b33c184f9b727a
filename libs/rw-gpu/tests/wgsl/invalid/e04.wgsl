// expect: 3:17 expected
fn f(a: bool, b: bool, c: bool) -> bool {
  return a && b || c;
}
