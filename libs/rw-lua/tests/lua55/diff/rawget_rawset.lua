--!lua55
local t = setmetatable({}, {__index = function() return "meta" end, __newindex = function() end})
rawset(t, "a", 1)
t.b = 2
print(rawget(t, "a"), rawget(t, "b"), t.b, t.a, rawlen({1, 2, 3}), rawlen("abcd"))
print(rawequal(t, t), rawequal(1, 1.0), rawequal("a", "a"), rawequal({}, {}))
