--!lua55
print(string.format("%d %5d %-5d|", 42, 42, 42))
print(string.format("%s %q", "hi", "a b"))
print(string.format("%x %X %o", 255, 255, 8))
print(string.format("%5.2f %.3f", 3.14159, 12345.678))
print(string.format("%c%c", 72, 105), string.format("%%"))
