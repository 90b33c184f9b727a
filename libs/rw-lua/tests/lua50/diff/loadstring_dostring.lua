--!lua50
local f = loadstring("return 1 + 2")
print(f())
local g = loadstring("local a, b = 3, 4; return a * b, a + b")
print(g())
print(loadstring("x = ") == nil)
counter = 0
local h = loadstring("counter = counter + 1")
h(); h()
print(counter)
