// Control flow the uniformity analysis accepts: barriers where every
// invocation of a workgroup arrives together, sampling with implicit
// derivatives where every invocation of a quad does.
struct Settings {
  rounds: u32,
  threshold: f32,
}

@group(0) @binding(0) var<uniform> settings: Settings;
@group(0) @binding(1) var<storage, read_write> data: array<u32>;
@group(0) @binding(2) var t: texture_2d<f32>;
@group(0) @binding(3) var s: sampler;

var<workgroup> shared_count: u32;

fn sync_if(enabled: bool) {
  if (enabled) {
    workgroupBarrier();
  }
}

fn bump(p: ptr<function, u32>, by: u32) {
  *p = *p + by;
}

fn twice(x: u32) -> u32 { return x * 2u; }

@compute @workgroup_size(64)
fn main(@builtin(local_invocation_index) i: u32, @builtin(workgroup_id) wid: vec3<u32>) {
  // A non-uniform break ends the loop; after it the invocations meet again.
  var k = 0u;
  loop {
    if (data[i] > k) { break; }
    k += 1u;
    if (k > 8u) { break; }
  }
  workgroupBarrier();
  // Uniform conditions: the workgroup's id and uniform buffer contents.
  if (wid.x == 0u) {
    storageBarrier();
  }
  for (var r = 0u; r < settings.rounds; r++) {
    workgroupBarrier();
  }
  sync_if(twice(wid.y) > 2u);
  var counter = 0u;
  bump(&counter, 3u);
  if (counter == 3u) {
    workgroupBarrier();
  }
  // Non-uniform values used where uniformity does not matter.
  var total = i;
  bump(&total, k);
  data[i] = total;
  switch (wid.z) {
    case 0u: { workgroupBarrier(); }
    default: { }
  }
}

@fragment
fn fs(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {
  var c = textureSample(t, s, uv);
  if (c.a < settings.threshold) {
    c = textureSampleLevel(t, s, uv * 2.0, 0.0);
  }
  @diagnostic(off, derivative_uniformity)
  if (uv.x > 0.5) {
    c += textureSample(t, s, uv.yx);
  }
  return c + vec4(dpdx(uv.x));
}

@diagnostic(off, derivative_uniformity)
fn shade(uv: vec2<f32>) -> vec4<f32> {
  if (uv.y > 0.5) { return textureSample(t, s, uv); }
  return vec4(fwidth(uv.x));
}

@fragment
fn fs_filtered(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {
  if (uv.x < 0.25) { discard; }
  return shade(uv);
}
