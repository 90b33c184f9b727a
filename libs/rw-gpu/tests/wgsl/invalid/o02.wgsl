// expect: 3:23 override-sized arrays can only be workgroup variables
override n: u32 = 4u;
@group(0) @binding(0) var<storage, read_write> data: array<f32, n>;
