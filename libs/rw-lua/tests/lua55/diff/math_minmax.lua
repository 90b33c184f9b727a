--!lua55
print(math.max(1, 5, 3), math.min(4, 2, 8), math.max(-1), math.type(math.max(3, 3.0)), math.type(math.max(3.0, 3)))
print((pcall(math.max)), (pcall(math.min, 1, "x")))
