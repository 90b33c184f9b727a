// expect: 3:7 condition must be bool
fn f(x: i32) {
  if (x) { }
}
