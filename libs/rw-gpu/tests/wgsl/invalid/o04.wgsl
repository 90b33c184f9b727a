// expect: 4:23 @workgroup_size needs const or override integer expressions
override width = 4.0;
@compute
@workgroup_size(8, 1, width)
fn main() {}
