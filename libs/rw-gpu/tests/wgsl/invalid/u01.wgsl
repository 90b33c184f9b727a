// expect: 6:5 'workgroupBarrier' must only be called from uniform control flow
@group(0) @binding(0) var<storage, read_write> data: array<u32>;
@compute @workgroup_size(64)
fn main(@builtin(local_invocation_index) i: u32) {
  if (i < 32u) {
    workgroupBarrier();
  }
  data[i] = 1u;
}
