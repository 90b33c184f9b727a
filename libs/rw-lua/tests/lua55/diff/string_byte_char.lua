--!lua55
print(string.byte("ABC", 1, 3))
print(string.byte("ABC", 2), string.char())
local t = {} for i = 1, 5 do t[i] = string.char(96 + i) end print(table.concat(t))
