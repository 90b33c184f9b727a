--!lua55
local t = setmetatable({}, {__call = function(self, a, b) return a + b, self end})
local r, s = t(1, 2)
print(r, s == t)
