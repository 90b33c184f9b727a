--!lua55
local a = {1}
local b = a
b[1] = 2
print(a[1], a == b)
local function set(t) t.x = "set" end
set(a) print(b.x)
