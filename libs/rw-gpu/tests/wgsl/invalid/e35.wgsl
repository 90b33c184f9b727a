// expect: 4:3 textureStore needs a writable storage texture
@group(0) @binding(0) var t: texture_storage_2d<rgba8unorm, read>;
@compute @workgroup_size(1) fn cs() {
  textureStore(t, vec2<i32>(0), vec4<f32>(1.0));
}
