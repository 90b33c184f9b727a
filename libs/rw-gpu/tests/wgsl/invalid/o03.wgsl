// expect: 4:3 override-sized arrays can only be workgroup variables
override n: u32 = 4u;
struct S {
  items: array<f32, n>,
}
