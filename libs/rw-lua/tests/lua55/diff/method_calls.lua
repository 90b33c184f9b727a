--!lua55
local obj = {name = "obj"}
function obj:greet(g) return g .. ", " .. self.name end
function obj.static(x) return x * 2 end
print(obj:greet("hi"), obj.greet(obj, "yo"), obj.static(21))
