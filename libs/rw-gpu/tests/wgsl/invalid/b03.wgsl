// expect: 2:11 outside the range of f16
const q = quantizeToF16(70000.0);
