// expect: 3:30 i32 overflow

const big: i32 = 2147483647i + 1i;
