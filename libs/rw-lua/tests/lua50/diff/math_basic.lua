--!lua50
print(math.abs(-3), math.abs(2.5), math.floor(3.7), math.floor(-3.2), math.ceil(3.2), math.ceil(-3.7))
print(math.max(1, 5, 3), math.min(4, -2, 8), math.max(2.5), math.sqrt(16), math.sqrt(2))
print(math.mod(7, 3), math.mod(-7, 3), math.mod(7.5, 2))
print(math.pi, math.huge, -math.huge)
print(math.pow(2, 10), math.pow(2, 0.5), math.exp(0), math.log(1), math.log10(1000))
