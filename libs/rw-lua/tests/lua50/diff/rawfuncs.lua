--!lua50
local t = setmetatable({}, {__index = function() return "meta" end, __newindex = function() end})
t.a = 1
print(t.a, rawget(t, "a"))
rawset(t, "a", 2)
print(t.a, rawget(t, "a"))
print(rawequal(t, t), rawequal(t, {}), rawequal("a", "a"), rawequal(1, 1.0))
