// Constant evaluation follows WGSL's integer, float and conversion rules.
const_assert 7 / 2 == 3;
const_assert -7 / 2 == -3;
const_assert -7 % 2 == -1;
const_assert 7 % -2 == 1;
const_assert 7i / -2i == -3i;
const_assert 0xffffffffu / 2u == 0x7fffffffu;
const_assert -2147483647i - 1i == i32(-2147483648);
const_assert i32(-1.9) == -1;
const_assert i32(3.0e10) == 2147483647;
const_assert i32(-3.0e10) == i32(-2147483648);
const_assert u32(-5.0) == 0u;
const_assert u32(5.0e10) == 4294967295u;
const_assert u32(-1i) == 4294967295u;
const_assert bitcast<u32>(-1i) == 0xffffffffu;
const_assert 5.5 % 2.0 == 1.5;
const_assert -5.5 % 2.0 == -1.5;
const_assert (1u << 31u) == 0x80000000u;
const_assert (-8 >> 1u) == -4;
const_assert (0xf0u ^ 0xffu) == 0x0fu;
const_assert ~0u == 0xffffffffu;
const_assert all(vec3(1, 2, 3) + 1 == vec3<i32>(2, 3, 4));
const_assert select(1, 2, true) == 2;
const_assert min(3u, 7u) == 3u;
const_assert clamp(-2.0, 0.0, 1.0) == 0.0;
const_assert f32(16777217) == 16777216.0;
const_assert array<i32, 3>(4, 5, 6)[2] == 6;
const_assert vec4<f32>(1.0, 2.0, 3.0, 4.0).zw.y == 4.0;

@compute @workgroup_size(1)
fn main() {
}
