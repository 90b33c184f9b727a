// expect: 3:3 'break' outside
fn f() {
  break;
}
