// expect: 2:36 cannot be write-only
@group(0) @binding(0) var<storage, write> s: array<u32>;
