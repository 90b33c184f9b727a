--!lua55
g1 = 10
local function f() g1 = g1 + 1 return g1 end
print(f(), f(), g1)
g1 = nil print(g1)
