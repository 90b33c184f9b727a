--!lua55
print(next({}))
local k, v = next({5})
print(k, v)
print(rawequal(next, next), type(next))
