--!lua55
print(string.format("%s %s %s", 1, true, nil))
print(string.format("%d", 3), string.format("%s", 10 // 3), string.format("%.3f", 1/3))
print(string.format("%10s|%-10s|", "r", "l"))
