// Compute work: storage buffers, atomics, workgroup memory and barriers,
// bit operations, loops of every kind and a write-only storage texture.
struct Params {
  count: u32,
  shift: u32,
  scale: f32,
}

struct Bucket {
  hits: atomic<u32>,
  total: atomic<i32>,
}

struct Out {
  header: vec4<u32>,
  values: array<i32>,
}

@group(0) @binding(0) var<uniform> params: Params;
@group(0) @binding(1) var<storage, read> input: array<vec2<i32>>;
@group(0) @binding(2) var<storage, read_write> output: Out;
@group(0) @binding(3) var<storage, read_write> buckets: array<Bucket, 16>;
@group(0) @binding(4) var picture: texture_storage_2d<rgba8unorm, write>;
@group(0) @binding(5) var counts: texture_storage_2d<r32uint, write>;

var<workgroup> tile: array<i32, 64>;
var<workgroup> tile_sum: atomic<i32>;
var<private> seed: u32 = 17u;

fn next_random() -> u32 {
  seed = seed * 1664525u + 1013904223u;
  return seed;
}

fn fold(a: i32, b: i32) -> i32 {
  var r = a / b + a % b;
  r ^= ~a;
  r |= b << 3u;
  r &= 0x7fffffff;
  r >>= 1u;
  return r + countOneBits(a) + firstLeadingBit(b) + reverseBits(a) + extractBits(a, 4u, 8u) + insertBits(a, b, 8u, 4u);
}

@compute @workgroup_size(64, 1, 1)
fn main(@builtin(global_invocation_id) gid: vec3<u32>, @builtin(local_invocation_index) lid: u32,
        @builtin(workgroup_id) wid: vec3<u32>, @builtin(num_workgroups) groups: vec3<u32>) {
  let i = gid.x;
  let v = input[min(i, arrayLength(&input) - 1u)];
  tile[lid] = fold(v.x, v.y);
  atomicAdd(&tile_sum, v.x);
  workgroupBarrier();
  storageBarrier();
  // Invocations past the end leave only after the barrier every one reaches.
  if (i >= arrayLength(&input)) {
    return;
  }
  var acc = 0;
  for (var k = 0u; k < 64u; k++) {
    acc += tile[k];
  }
  var n = 0u;
  while n < params.shift {
    n = n + 1u;
  }
  loop {
    if (n == 0u) { break; }
    n -= 1u;
    continuing {
      acc = acc - 1;
      break if acc < -1000000;
    }
  }
  switch (v.x & 3) {
    case 0: { acc += 1; }
    case 1, 2: { acc -= 1; }
    default: { }
  }
  let b = &buckets[u32(v.x) & 15u];
  atomicAdd(&(*b).hits, 1u);
  atomicMax(&(*b).total, acc);
  _ = atomicLoad(&tile_sum);
  output.values[i] = acc + i32(f32(v.y) * params.scale) + i32(next_random() % 7u);
  if (i == 0u) {
    output.header = vec4<u32>(params.count, wid.x, groups.x, u32(atomicLoad(&tile_sum)));
  }
  let color = unpack4x8unorm(pack4x8unorm(vec4<f32>(0.25, 0.5, 0.75, 1.0)));
  textureStore(picture, vec2<u32>(gid.xy), color);
  textureStore(counts, vec2<i32>(gid.xy), vec4<u32>(n, 0u, 0u, 0u));
}
