--!lua50
print(nil or 1, false or nil, 0 and 2, nil and 1, false and error("no"))
local function f(x) return x and "yes" or "no" end
print(f(1), f(nil), f(false), f(0), f(""))
local a = nil
local b = a or {} 
print(type(b), 1 and nil or 3)
