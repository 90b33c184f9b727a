// expect: 3:16 does not fit u32
fn f() {
  let x: u32 = -1;
}
