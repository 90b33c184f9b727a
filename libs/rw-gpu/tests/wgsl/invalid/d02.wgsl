// expect: 3:3 this statement takes no attributes
fn f() {
  @diagnostic(off, derivative_uniformity) let x = 1;
}
