2local t = {string.byte("hello", 1, -1)}
table.sort(t, function(a, b) return a > b end)
table.insert(t, 1, 0) table.remove(t)
local s = table.concat(t, ",") .. string.rep("ab", 20, "-")
for w in string.gmatch(s, "%d+") do s = s .. w end
local r = string.gsub(s, "(%d)(%d)", "%2%1")
print(select("#", table.unpack(t)), string.find(r, "9", 1, true))
for k in pairs(t) do t[k] = nil end
