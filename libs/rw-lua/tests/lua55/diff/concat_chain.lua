--!lua55
local s = ""
for i = 1, 10 do s = s .. i .. "," end
print(s, #s)
