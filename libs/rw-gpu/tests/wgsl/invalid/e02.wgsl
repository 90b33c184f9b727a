// expect: 3:10 unknown identifier
fn f() -> i32 {
  return missing;
}
