--!lua55
local function f(... args) return args.n, args[2] end
print(f("a", "b"))
