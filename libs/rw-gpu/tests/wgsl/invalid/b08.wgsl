// expect: 4:11 'atomicCompareExchangeWeak' needs a pointer to a writable atomic
var<workgroup> counter: u32;
@compute @workgroup_size(1) fn main() {
  let r = atomicCompareExchangeWeak(&counter, 0u, 1u);
}
