--!lua55
local t = {}
t[1] = "int" t[1.0] = "float-one" t["1"] = "str" t[true] = "bool" t[2.5] = "frac"
print(t[1], t["1"], t[true], t[2.5], t[2^53])
local f = function() end t[f] = "fn" print(t[f])
