--!lua55
print(math.floor(3.7), math.floor(-3.5), math.ceil(3.2), math.ceil(-3.2), math.floor(5), math.floor("2.5"))
print(math.type(math.floor(3.7)), math.type(math.ceil(1e100)), math.floor(-0.0))
