--!lua55
local t = {nil, 2}
print(t[1], t[2])
local ok = pcall(function() local x = {[nil] = 1} end)
print(ok)
