// expect: 3:3 attribute '@align' is not allowed here
fn f(x: i32) {
  @align(4) if (x > 0) { }
}
