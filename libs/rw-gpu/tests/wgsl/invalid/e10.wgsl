// expect: 4:15 fragment shaders
@vertex
fn vs(@location(0) x: f32) -> @builtin(position) vec4<f32> {
  return vec4(dpdx(x));
}
