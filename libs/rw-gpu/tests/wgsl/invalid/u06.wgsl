// expect: 9:7 'workgroupBarrier' must only be called from uniform control flow
var<private> flag: bool;
@compute @workgroup_size(8)
fn main(@builtin(local_invocation_index) i: u32) {
  var total = 0u;
  for (var k = 0u; k < 4u; k++) {
    total += k;
    if (flag) {
      workgroupBarrier();
    }
  }
}
