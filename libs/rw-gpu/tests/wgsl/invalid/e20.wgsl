// expect: 3:3 runtime-sized array may only
struct S {
  a: array<u32>,
  b: u32,
}
