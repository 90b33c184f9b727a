// expect: 2:1 recursion
fn a() { b(); }
fn b() { a(); }
