--!lua50
print(table.getn({1, 2, 3}), table.getn({}))
print(unpack({"a", "b", "c"}))
print(unpack({}))
local t = {}
for i = 1, 10 do t[i] = i * i end
print(table.getn(t), unpack(t))
local function pack(...) return arg end
local p = pack(1, 2, 3)
print(p.n, unpack(p))
