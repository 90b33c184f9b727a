--!lua50
local s = ""
for i = 1, 5 do s = s .. i .. " " end
print(s)
s = ""
for i = 10, 1, -3 do s = s .. i .. " " end
print(s)
s = ""
for i = 0, 1, 0.25 do s = s .. i .. " " end
print(s)
for i = 1, 0 do print("never") end
local n = 0
for i = 1, 3 do local i = i * 2; n = n + i end
print(n)
