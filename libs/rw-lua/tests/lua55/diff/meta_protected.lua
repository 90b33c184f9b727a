--!lua55
local t = setmetatable({}, {__metatable = "locked"})
print(getmetatable(t))
print((pcall(setmetatable, t, {})))
print(getmetatable("abc").__index == string, getmetatable({}), getmetatable(1))
