--!lua55
print((function(a, b) return a * b end)(6, 7))
local t = {f = function(x) return -x end}
print(t.f(5), type(function() end))
