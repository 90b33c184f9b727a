// expect: 9:5 'sync' must only be called from uniform control flow (it uses 'workgroupBarrier')
fn sync() { workgroupBarrier(); }
@group(0) @binding(0) var<storage, read_write> data: array<u32>;
@compute @workgroup_size(64)
fn main(@builtin(local_invocation_index) i: u32) {
  var n = 0u;
  loop {
    if (data[i] > 3u) { break; }
    sync();
    n += 1u;
  }
}
