--!lua55
print(1 .. 2, 10 .. '', -5 .. 'x', 1 .. 2 == '12', 12 .. 34 .. 56)
print(math.maxinteger .. '', math.mininteger .. '')
