// expect: 3:3 must be used
fn f() {
  max(1, 2);
}
