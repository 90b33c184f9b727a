// expect: 3:24 must be a const or override expression
var<private> speed: f32 = 2.0;
override limit = speed * 2.0;
