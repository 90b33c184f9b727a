--!lua55
local t = {a = {b = {}}}
function t.a.b.f(x) return x + 1 end
function t.a.b:g(x) return self == t.a.b, x end
print(t.a.b.f(1), t.a.b:g(5))
