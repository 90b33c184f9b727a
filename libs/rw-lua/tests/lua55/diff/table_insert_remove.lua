--!lua55
local t = {1, 2}
table.insert(t, "x") table.insert(t, 1, "y")
print(table.concat(t, ","))
print(table.remove(t), table.remove(t, 1), table.concat(t, ","))
print(table.remove({}), table.remove({1, 2, 3}, 4))
