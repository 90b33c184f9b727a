// expect: 4:3 redeclaration
fn f() {
  let a = 1;
  let a = 2;
}
