1local t = {n = 0}
table.insert(t, "a") table.insert(t, 1, "b")
local s = table.concat(t, "-") .. string.rep("x", 3)
for w in string.gfind(s, "%a") do table.setn(t, table.getn(t)) end
print(unpack(t), string.format("%d", 7))
for k, v in t do t[k] = nil end
