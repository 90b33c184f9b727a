--!lua55
print(#"héllo", string.len("héllo"), ("\0\0"):len(), #"\u{10FFFF}")
