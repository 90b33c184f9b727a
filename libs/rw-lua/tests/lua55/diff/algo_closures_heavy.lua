--!lua55
local fs = {}
for i = 1, 1000 do fs[i] = function(x) return x + i end end
local s = 0 for i = 1, 1000 do s = s + fs[i](i) end
print(s)
