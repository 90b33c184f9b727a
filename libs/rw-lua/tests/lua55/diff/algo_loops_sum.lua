--!lua55
local s = 0
for i = 1, 20000 do s = s + i % 7 end
local j, t = 0, 0
while j < 10000 do j = j + 1 t = t + (j & 3) end
print(s, t)
