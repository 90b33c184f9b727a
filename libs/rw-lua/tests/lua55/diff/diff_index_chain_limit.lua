--!lua55
local t = {v = 1}
for i = 1, 150 do t = setmetatable({}, {__index = t}) end
print(pcall(function() return t.v end))
