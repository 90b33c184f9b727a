--!lua55
print(math.tointeger(3.0), math.tointeger(3.5), math.tointeger(2^62), math.tointeger(-2^63))
print(math.type(1), math.type(1.0), math.type("1"), math.type(nil))
