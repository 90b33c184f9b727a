--!lua55
print(math.floor(2^63), math.type(math.floor(2^63)), math.ceil(-2^63))
