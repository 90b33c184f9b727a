--!lua55
local parts = {}
for i = 1, 500 do parts[#parts + 1] = string.format("%d:%s", i, string.rep("x", i % 5)) end
local s = table.concat(parts, ",")
local n = 0
for _ in s:gmatch("x+") do n = n + 1 end
local u = s:sub(1, 40):upper():reverse()
print(#s, n, u, (s:gsub(",", ";")):len())
