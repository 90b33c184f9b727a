// expect: 3:16 @interpolate(flat)
struct V {
  @location(0) id: u32,
  @builtin(position) p: vec4<f32>,
}
@vertex fn vs() -> V { return V(1u, vec4(0.0)); }
