--!lua55
local x = math.maxinteger
for i = 1, 3 do x = x + 1 print(x) end
print(math.mininteger * 2, math.maxinteger * math.maxinteger, (-1) * math.mininteger)
