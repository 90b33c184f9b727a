--!lua55
local s = "Hello"
print(s:len(), s:upper(), s:lower(), s:sub(2, 3), s:sub(-3), s:rep(3))
print(("x"):rep(3), s:byte(1), s:byte(-1), string.char(72, 105))
