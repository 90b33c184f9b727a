// expect: 2:15 malformed exponent
const x = 0x1p;
