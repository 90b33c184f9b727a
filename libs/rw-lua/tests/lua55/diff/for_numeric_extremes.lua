--!lua55
for i = math.maxinteger - 2, math.maxinteger do print(i) end
for i = math.mininteger, math.mininteger + 2 do print(i) end
for i = math.maxinteger - 1, 1e30 do print(i) end
local n = 0 for i = 1, 0/0 do n = n + 1 end print(n)
