// expect: 4:1 expected ';'
fn f() {
  let a = 1
}
