--!lua55
local t = {1, 2, 3, x = "a", ["y z"] = "b", ten = "c"; 4}
print(#t, t[1], t[4], t.x, t["y z"], t.ten)
local function three() return 7, 8, 9 end
local u = {three()} print(#u, u[3])
local v = {three(), 1} print(#v, v[1], v[2])
local w = {(three())} print(#w)
