--!lua55
print(type(nil), type(1), type(1.5), type("s"), type({}), type(print), type(true), type(type))
print((pcall(type)))
