// expect: 3:1 must output @builtin(position)
@vertex
fn vs() -> @location(0) vec4<f32> { return vec4(1.0); }
