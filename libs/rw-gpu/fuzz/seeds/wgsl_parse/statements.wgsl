// Statement attributes, locations given by constant expressions, two-row
// matrices in uniform buffers, whole-struct stores to storage buffers,
// pointers made once, and `continue` from a switch inside a loop with a
// continuing block.
const base_location = 1u;

struct Camera {
  scale: f32,
  rotate: mat2x2<f32>,
  shear: mat3x2<f32>,
}

struct Record {
  id: u32,
  weight: f32,
  spot: vec2<f32>,
}

struct VsOut {
  @builtin(position) position: vec4<f32>,
  @location(base_location + 1u) tint: vec2<f32>,
}

@group(0) @binding(0) var<uniform> camera: Camera;
@group(0) @binding(1) var<uniform> flat_turn: mat2x2<f32>;
@group(0) @binding(2) var<storage, read_write> record: Record;

@vertex
fn vs(@location(base_location) corner: vec2<f32>, @location(base_location * 2u + 3u) extra: f32) -> VsOut {
  var out: VsOut;
  let turned = camera.rotate * corner * flat_turn + camera.shear[2] * extra;
  out.position = vec4(turned * camera.scale, 0.0, 1.0);
  out.tint = camera.shear * vec3(1.0, 0.5, 0.25);
  return out;
}

@fragment
fn fs(in: VsOut) -> @location(base_location - 1u) vec4<f32> {
  var c = vec4(in.tint, 0.0, 1.0);
  @diagnostic(off, derivative_uniformity) {
    if (in.tint.x > 0.5) { c.z = dpdx(in.tint.y); }
  }
  return c;
}

@compute @workgroup_size(1)
fn cs() {
  record = Record(7u, 0.5, vec2(1.0, 2.0));
  var cells = array<u32, 4>();
  var k = 0;
  let cell = &cells[k];
  k = 2;
  *cell = 5u;
  var n = 0;
  @diagnostic(warning, derivative_uniformity)
  loop {
    switch (n) {
      case 1: {
        switch (k) {
          case 2: { n += 1; continue; }
          default: { }
        }
      }
      case 3: { continue; }
      default: { cells[1] += 1u; }
    }
    cells[3] += 1u;
    continuing {
      n += 1;
      break if n > 6;
    }
  }
  record.id = cells[0] + cells[1] + cells[3];
}
