--!lua50
local callable = setmetatable({}, {__call = function(self, a, b) return a + b, "called" end})
print(callable(2, 3))
local mt = {__metatable = "locked"}
local t = setmetatable({}, mt)
print(getmetatable(t))
print(pcall(setmetatable, t, {}))
print(getmetatable({}), getmetatable(5))
