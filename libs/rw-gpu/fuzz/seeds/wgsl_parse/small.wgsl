struct V { @builtin(position) p: vec4<f32>, @location(0) c: vec3<f32> }
@group(0) @binding(0) var<uniform> m: mat4x4<f32>;
@vertex fn vs(@location(0) x: vec3<f32>) -> V { return V(m * vec4(x, 1.0), x); }
@fragment fn fs(v: V) -> @location(0) vec4<f32> { return vec4(v.c % 2.0, 1.0); }
@group(0) @binding(1) var<storage, read_write> d: array<i32>;
@compute @workgroup_size(8) fn cs(@builtin(global_invocation_id) g: vec3<u32>) {
  loop { if d[g.x] > 3 { break; } d[g.x] = d[g.x] / d[0] + (d[1] << 2u); continuing { break if d[0] == 0; } }
}
