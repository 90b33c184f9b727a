// expect: 3:3 redeclaration
fn f(a: i32) {
  let a = 2;
}
