--!lua55
print(math.tointeger("8"), math.tointeger(2^63), math.type())
