--!lua55
local a, b = math.modf(5)
print(math.type(a), math.type(b))
