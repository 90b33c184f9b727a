// A loop whose continuing block reads a declaration of its body, with
// `continue` both in the loop itself and in a nested for loop.
@group(0) @binding(0) var<storage, read_write> out: array<i32>;
@compute @workgroup_size(1) fn main() {
  var i = 0;
  loop {
    let step = i % 3 + 1;
    if (step == 2) {
      continue;
    }
    for (var k = 0; k < 2; k++) {
      if (k == 1) { continue; }
      out[k] += step;
    }
    continuing {
      i += step;
      break if i > 10;
    }
  }
  out[0] = i;
}
