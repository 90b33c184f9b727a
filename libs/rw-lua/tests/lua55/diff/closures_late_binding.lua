--!lua55
local x = 1
local function f() return x end
x = 2
print(f())
local x = 3
print(f(), x)
