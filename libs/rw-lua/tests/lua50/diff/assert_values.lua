--!lua50
print(assert(1, 2, 3))
print(assert("ok"))
print(pcall(assert, false))
print(pcall(assert, nil, "custom"))
print(string.gfind ~= nil, table.getn ~= nil)
