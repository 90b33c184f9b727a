--!lua55
print(string.format("%q", "a\nb"), string.format("%e", 12345.678), string.format("%g", 2^63))
