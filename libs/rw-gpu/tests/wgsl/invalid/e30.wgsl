// expect: 4:11 must be a constant expression
fn f() -> i32 { return 1; }

const x = f();
