--!lua55
local t = {}
for i = 1, 10 do t[i] = i end
print(#t)
t[#t] = nil print(#t)
t[#t + 1] = "x" print(#t, t[10])
