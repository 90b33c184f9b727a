// expect: 4:16 cannot convert i32 to f32
fn f() {
  let i = 1i;
  let a: f32 = i;
}
