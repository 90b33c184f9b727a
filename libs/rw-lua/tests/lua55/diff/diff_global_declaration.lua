--!lua55
global <const> gx, gy = 5, 6
print(gx, gy)
