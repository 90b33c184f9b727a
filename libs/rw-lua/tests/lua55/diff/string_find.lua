--!lua55
print(string.find("hello world", "o w"), string.find("hello", "l"), string.find("hello", "xyz"))
print(string.find("a.b", ".", 1, true), string.find("a.b", "%."), string.find("abc", "b", 3))
print(string.find("hello", "(l)(l)"), string.find("hello", "l+"))
