--!lua55
local P = setmetatable({x = 1, y = 2}, {__tostring = function(p) return "(" .. p.x .. "," .. p.y .. ")" end})
print(tostring(P))
print(P)
