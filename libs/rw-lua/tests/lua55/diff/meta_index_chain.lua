--!lua55
local t = {v = "end"}
for i = 1, 50 do t = setmetatable({}, {__index = t}) end
print(t.v, t.missing)
