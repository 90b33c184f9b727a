--!lua50
local t = {1, 2, 3; x = "a", ["y z"] = "b", [10] = "ten", "four"}
print(t[1], t[2], t[3], t[4], t.x, t["y z"], t[10])
local nested = {a = {b = {c = "deep"}}}
print(nested.a.b.c)
local k = "dyn"
local d = {[k .. "1"] = 1, [k .. "2"] = 2}
print(d.dyn1, d.dyn2)
local e = {}
e[1.0] = "one"
e[2] = "two"
print(e[1], e[2.0])
local f = {[1] = "a", [2] = "b",}
print(f[1], f[2])
