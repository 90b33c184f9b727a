--!lua50
print(tostring(12), tostring(1.5), tostring("x"), tostring(nil), tostring(true))
print(tonumber("12"), tonumber(" 0x1F "), tonumber("1e3"), tonumber("abc"), tonumber(nil))
print(tonumber("ff", 16), tonumber("777", 8), tonumber("z", 36), tonumber("102", 2), tonumber("11", 2))
print(tonumber("  5  "), tonumber(""), tonumber("5x"), tonumber(7))
print(type(1), type("a"), type({}), type(print), type(nil), type(false))
