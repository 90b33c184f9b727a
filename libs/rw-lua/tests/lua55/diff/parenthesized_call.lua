--!lua55
local function two() return 1, 2 end
print((two()))
local x, y = (two())
print(x, y)
