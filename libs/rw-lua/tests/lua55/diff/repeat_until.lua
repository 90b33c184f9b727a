--!lua55
local i = 0
repeat local j = i i = i + 1 until j >= 3
print(i)
local n = 0 repeat n = n + 1 until true print(n)
