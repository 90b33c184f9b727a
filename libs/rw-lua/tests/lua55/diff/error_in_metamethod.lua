--!lua55
local t = setmetatable({}, {__index = function() error({}) end})
print((pcall(function() return t.x end)))
