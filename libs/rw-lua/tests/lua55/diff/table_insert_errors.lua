--!lua55
local t = {1}
print((pcall(table.insert, t, 0, "x")), (pcall(table.insert, t, 3, "x")), (pcall(table.insert, t)))
print((pcall(table.insert, t, 1, 2, 3)), (pcall(table.insert, nil, 1)))
