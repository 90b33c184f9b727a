--!lua55
local function show(t, n) local s = {} for i = 1, n do s[i] = tostring(t[i]) end return table.concat(s, ",") end
print(show(table.move({1, 2, 3}, 1, 3, 2), 4))
print(show(table.move({1, 2, 3}, 2, 3, 1), 3))
local b = table.move({1, 2}, 1, 2, 3, {}) print(b[3], b[4], b[1])
