--!lua50
local a, b, c = 1, 2
print(a, b, c)
a, b = b, a
print(a, b)
local function three() return 1, 2, 3 end
local x, y, z, w = three()
print(x, y, z, w)
local p, q = (three())
print(p, q)
local t = {three(), three()}
print(t[1], t[2], t[3], t[4], t[5])
local u = {three(), 10}
print(u[1], u[2], u[3])
