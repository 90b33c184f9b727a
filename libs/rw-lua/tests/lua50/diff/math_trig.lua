--!lua50
print(math.sin(0), math.cos(0), math.sin(math.pi / 2))
print(math.asin(1), math.acos(1), math.atan(1), math.atan2(1, 1), math.atan2(-1, -1))
print(math.rad(180), math.deg(math.pi), math.rad(90), math.deg(1))
print(math.floor(math.sin(1) * 1e6), math.floor(math.cos(2) * 1e6))
print(math.exp(1), math.log(10), math.atan2(0, -1))
