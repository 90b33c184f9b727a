// expect: 3:14 cannot convert u32 to i32
fn f() {
  let a = 1i + 2u;
}
