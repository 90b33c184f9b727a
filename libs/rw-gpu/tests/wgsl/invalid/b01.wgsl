// expect: 5:32 the pointer of 'workgroupUniformLoad' must be a uniform value
var<workgroup> lanes: array<u32, 64>;
@compute @workgroup_size(64)
fn main(@builtin(local_invocation_index) lid: u32) {
  let v = workgroupUniformLoad(&lanes[lid]);
}
