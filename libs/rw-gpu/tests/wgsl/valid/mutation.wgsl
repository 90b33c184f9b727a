// Writes through members, indices, matrix columns and pointers; constant
// arrays of abstract values indexed at run time; compound assignments.
const A = array(1, 2, 3);
const B = array(1.5, 2.5);
struct P { a: vec3<f32>, b: array<u32, 4> }
var<private> store: array<P, 2> = array<P, 2>(P(vec3(1.0), array<u32, 4>(1u, 2u, 3u, 4u)), P());
@group(0) @binding(0) var<storage, read_write> out: array<u32>;
fn make(k: u32) -> P { var p: P; p.a.y = f32(k); p.b[k & 3u] = k; return p; }
@compute @workgroup_size(1) fn main(@builtin(local_invocation_id) id: vec3<u32>) {
  let i = id.x;
  var m = mat4x4<f32>();
  m[1] = vec4(1.0);
  m[2][3] = 3.0;
  m[i][i] = 2.0;
  store[i].a.x = B[i];
  let p = &store[i];
  (*p).b[2] = u32(A[i]);
  var v = make(i);
  switch i {
    case 0u, 1: { out[0] = v.b[1]; }
    default: { out[1] = u32(m[3].w) + (*p).b[0]; }
  }
  var t = 5u;
  t <<= 2u;
  t %= 3u;
  t /= 0u;
  out[2] = t;
}
