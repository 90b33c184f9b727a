--!lua55
print((pcall(table.sort, {1, "x"})))
local t = {3, 2, 1}
print((pcall(table.sort, t, function(a, b) error("x") end)))
