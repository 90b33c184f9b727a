--!lua55
local t = {10, 20, 30}
for k, v in pairs(t) do print(k, v) end
