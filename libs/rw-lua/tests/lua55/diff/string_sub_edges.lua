--!lua55
local s = "abcdef"
print(s:sub(0), s:sub(3, 2), s:sub(-100, 2), s:sub(5, 100), s:sub(-2, -1), s:sub(7))
