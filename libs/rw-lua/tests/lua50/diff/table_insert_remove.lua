--!lua50
local t = {}
table.insert(t, "a")
table.insert(t, "c")
table.insert(t, 2, "b")
table.insert(t, 1, "z")
print(table.getn(t), t[1], t[2], t[3], t[4])
print(table.remove(t), table.getn(t))
print(table.remove(t, 1), table.getn(t), t[1], t[2])
print(table.remove({}), table.getn({}))
