--!lua55
local i, s = 0, 0
while i < 10 do i = i + 1 s = s + i end
print(i, s)
while false do print("never") end
