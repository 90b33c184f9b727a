// expect: 4:3 'discard' belongs
@compute @workgroup_size(1)
fn cs() {
  discard;
}
