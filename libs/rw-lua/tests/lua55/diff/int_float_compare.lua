--!lua55
print(1 == 1.0, 2^53 == 2^53 + 1, 2^53 == math.tointeger(2^53))
print(1 < 1.5, 2 <= 2.0, -0.0 == 0, 3 > 2.9999)
print(math.maxinteger < math.huge, math.mininteger > -math.huge)
