--!lua50
print(string.len("hello"), string.len(""), string.upper("MiXeD"), string.lower("MiXeD"))
print(string.sub("hello", 2, 4), string.sub("hello", -3), string.sub("hello", 2), string.sub("hello", 0))
print(string.sub("hello", 10), string.sub("hello", 3, 2), string.sub("hello", -100, 2))
print(string.rep("ab", 3), string.rep("x", 0), string.byte("A"), string.byte("abc", 2))
print(string.char(72, 105), string.char())
