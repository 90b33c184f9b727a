// Overrides: ids up to WGSL's limit, initialisers computed from other
// overrides, override-sized workgroups and workgroup arrays.
@id(40000) override far_id: f32 = 2.0;
override count: u32 = 8u;
override doubled = count * 2u;
override enabled = doubled > 4u;
override half_size: i32 = i32(count) / 2;
var<workgroup> scratch: array<atomic<u32>, doubled>;
var<workgroup> rows: array<vec4<f32>, count>;
@group(0) @binding(0) var<storage, read_write> out: array<f32>;

@compute @workgroup_size(count, 2)
fn main(@builtin(local_invocation_index) lid: u32) {
  atomicAdd(&scratch[lid % doubled], 1u);
  rows[lid % count] = vec4(far_id);
  workgroupBarrier();
  if (enabled && lid == 0u) {
    out[0] = rows[1].x + f32(atomicLoad(&scratch[0])) + f32(half_size);
  }
}

@compute @workgroup_size(doubled / 4u, 1, half_size)
fn other() {
  let p = &rows;
  out[1] = (*p)[0].y;
}
