// expect: 8:17 the argument for parameter 'n' of 'maybe_sync' must be a uniform value
fn maybe_sync(n: u32) {
  if (n > 0u) { storageBarrier(); }
}
@compute @workgroup_size(64)
fn main(@builtin(local_invocation_id) lid: vec3<u32>, @builtin(workgroup_id) wid: vec3<u32>) {
  maybe_sync(wid.x);
  maybe_sync(lid.x);
}
