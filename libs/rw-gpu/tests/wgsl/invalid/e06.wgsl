// expect: 4:3 not a reference
fn f() {
  let a = 1;
  a = 2;
}
