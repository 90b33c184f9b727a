// Built-ins with result structs, ldexp, f16 quantisation, the packed dot
// products, compare-exchange and uniform workgroup loads; hexadecimal floats.
requires packed_4x8_integer_dot_product;

const third = 0x1.555556p-2f;
const big = 0x1p10;
const half_hex = 0x.8;
const m = modf(-2.5);
const_assert m.whole == -2.0 && m.fract == -0.5;
const_assert frexp(8.0).exp == 4 && frexp(8.0).fract == 0.5;
const_assert ldexp(1.0, 3) == 8.0 && ldexp(big, -10) == 1.0;
const_assert dot4U8Packed(0x01010101u, 0x02020202u) == 8u;
const_assert dot4I8Packed(0xffffffffu, 0x01010101u) == -4i;
const_assert quantizeToF16(1.0009765625) == 1.0009765625;
const_assert quantizeToF16(1.0004) == 1.0;
const_assert half_hex == 0.5 && third > 0.333 && third < 0.334;

struct Cell { value: atomic<i32>, }
@group(0) @binding(0) var<storage, read_write> cells: array<Cell, 4>;
@group(0) @binding(1) var<storage, read_write> out: array<vec4<f32>>;
var<workgroup> slot: array<u32, 4>;

@compute @workgroup_size(4)
fn main(@builtin(local_invocation_index) lid: u32) {
  slot[lid] = lid;
  let s = workgroupUniformLoad(&slot);
  var tries = 0;
  loop {
    let r = atomicCompareExchangeWeak(&cells[s[1]].value, tries, tries + 1);
    if (r.exchanged || tries > 8) { break; }
    tries = r.old_value;
  }
  let v = vec4(f32(lid), 1.5, -2.25, third);
  let mv = modf(v);
  let fv = frexp(v.xyz);
  out[lid] = mv.fract + vec4(mv.whole.xy, vec2<f32>(fv.exp.xy)) + ldexp(v, vec4(1, 2, 3, 4)) +
             quantizeToF16(v) + vec4(f32(dot4U8Packed(lid, 0x04030201u)), f32(dot4I8Packed(lid, 0xfffefdfcu)), fv.fract.zx);
}
