// expect: 4:10 cube textures cannot be loaded
@group(0) @binding(0) var t: texture_cube<f32>;
@fragment fn fs() -> @location(0) vec4<f32> {
  return textureLoad(t, vec2<i32>(0), 0);
}
