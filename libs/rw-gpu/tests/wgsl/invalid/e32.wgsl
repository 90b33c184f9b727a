// expect: 2:28 array size must be greater
var<private> a: array<f32, 0>;
