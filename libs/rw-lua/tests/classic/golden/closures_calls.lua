function pair() return 1, 2 end
function none() end
function show(...) print(arg.n, arg[1], arg[2], arg[3]) end
show(pair())
show(pair(), 3)
show(none())
local t = {pair()}
print(t[1], t[2])
local u = {[1] = "a"; "b"}
print(u[1])
local v = {nil, 2}
print(v[1], v[2])
local w = {[nil] = 1}
local a, b = 1
print(a, b)
local x, y = 1, 2
x, y = y, x
print(x, y)
function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end
print(fact(10))
local obj = {n = 0}
function obj:inc(k) self.n = self.n + k; return self end
obj:inc(2):inc(3)
print(obj.n)
while 1 do if obj.n then break end end
do return "early", 2 end
print("never")
