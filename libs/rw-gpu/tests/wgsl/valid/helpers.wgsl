// Every operation whose GLSL form needs WGSL's semantics spelled out, on
// scalars and on each vector width.
@group(0) @binding(0) var<storage, read_write> ints: array<vec4<i32>>;
@group(0) @binding(1) var<storage, read_write> uints: array<vec4<u32>>;
@group(0) @binding(2) var<storage, read_write> floats: array<vec4<f32>>;

@compute @workgroup_size(4)
fn main(@builtin(global_invocation_id) id: vec3<u32>) {
  let i = id.x;
  let a = ints[i];
  let b = ints[i + 1u];
  let u = uints[i];
  let v = uints[i + 1u];
  let f = floats[i];
  let g = floats[i + 1u];
  ints[i] = a / b + a % b + vec4<i32>(a.x / b.x, a.y % b.y, (a.zw / b.zw) + (a.zw % b.zw))
          + vec4<i32>(a.xyz / b.xyz, 0) + vec4<i32>(a.xyz % b.xyz, 0) + a / 0 + a % -1 + a % 3;
  uints[i] = u / v + u % v + vec4<u32>(u.x / v.x, u.y % v.y, (u.zw / v.zw) + (u.zw % v.zw)) + u / 3u;
  floats[i] = f % g + vec4<f32>(f.x % g.x, f.yz % g.yz, 0.0) + vec4<f32>(f.xyz % 2.0, 1.0);
  ints[i + 2u] = vec4<i32>(f) + vec4<i32>(i32(f.x), vec2<i32>(f.yz), 0) + vec4<i32>(vec3<i32>(g.xyz), 1);
  uints[i + 2u] = vec4<u32>(f) + vec4<u32>(u32(f.x), vec2<u32>(f.yz), 0u) + vec4<u32>(vec3<u32>(g.xyz), 1u);
  ints[i + 3u] = countLeadingZeros(a) + countTrailingZeros(b) + extractBits(a, 3u, 40u) + insertBits(a, b, 30u, 9u)
               + vec4<i32>(countLeadingZeros(a.x), countTrailingZeros(a.y), dot(a.xy, b.xy), dot(a.xyz, b.xyz))
               + vec4<i32>(extractBits(a.xy, 1u, 2u), insertBits(a.zw, b.zw, 4u, 4u)) + firstLeadingBit(a)
               + vec4<i32>(dot(a, b), firstTrailingBit(a.x), countOneBits(a.yz));
  uints[i + 3u] = countLeadingZeros(u) + countTrailingZeros(v) + extractBits(u, 0u, 32u) + insertBits(u, v, 0u, 0u)
                + vec4<u32>(dot(u.xy, v.xy), dot(u.xyz, v.xyz), dot(u, v), reverseBits(u.x))
                + (u << v) + (u >> vec4<u32>(33u)) + vec4<u32>(u.x << 31u, 0u, 0u, 0u)
                + bitcast<vec4<u32>>(f) + vec4<u32>(bitcast<u32>(a.x), bitcast<vec2<u32>>(g.xy), 0u);
  floats[i + 3u] = bitcast<vec4<f32>>(u) + vec4<f32>(bitcast<f32>(a.x), bitcast<vec3<f32>>(b.xyz))
                 + select(f, g, f < g) + select(f, g, true) + vec4<f32>(select(1.0, 2.0, f.x > 0.0));
}
