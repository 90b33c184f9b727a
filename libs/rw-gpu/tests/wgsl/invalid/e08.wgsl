// expect: 3:13 division by zero

const z = 1 / 0;
