--!lua55
print(math.type("10" + 1), math.type("3" * "4"), "10" // "3")
