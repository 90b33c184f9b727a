--!lua55
print(tonumber("10"), tonumber("  0x1F  "), tonumber("0x"), tonumber("12a"), tonumber(""), tonumber("1 2"))
print(tonumber("ff", 16), tonumber("FF", 16), tonumber("-ff", 16), tonumber("z", 36), tonumber("777", 8))
print(tonumber("8", 8), tonumber("10", 2), tonumber(12), tonumber(nil))
print(math.type(tonumber("10")), math.type(tonumber("10.5")), math.type(tonumber("1e1")))
