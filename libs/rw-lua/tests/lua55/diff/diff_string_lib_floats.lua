--!lua55
print(math.type(string.len("abc")), math.type(("abc"):find("b")), math.type(string.byte("A")))
