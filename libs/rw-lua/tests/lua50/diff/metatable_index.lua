--!lua50
local base = {greet = function(self) return "hi " .. self.name end, kind = "base"}
local obj = setmetatable({name = "bob"}, {__index = base})
print(obj:greet(), obj.kind, rawget(obj, "kind"))
local calls = 0
local lazy = setmetatable({}, {__index = function(t, k) calls = calls + 1; return k .. "!" end})
print(lazy.a, lazy.b, lazy.a, calls)
local log = {}
local guarded = setmetatable({}, {__newindex = function(t, k, v) rawset(t, k, v * 2) end})
guarded.x = 5
print(guarded.x)
