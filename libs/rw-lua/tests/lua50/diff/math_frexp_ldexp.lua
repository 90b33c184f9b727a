--!lua50
print(math.frexp(8))
print(math.frexp(0))
print(math.frexp(-3))
print(math.frexp(0.1))
print(math.ldexp(0.5, 4), math.ldexp(1, -1), math.ldexp(3, 0), math.ldexp(1, 1023))
print(math.ldexp(1, 5000), math.ldexp(1, -5000))
local m, e = math.frexp(123.456)
print(m, e, math.ldexp(m, e))
