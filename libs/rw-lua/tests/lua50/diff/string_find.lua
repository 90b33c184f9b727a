--!lua50
print(string.find("hello world", "wor"))
print(string.find("hello world", "o", 6))
print(string.find("hello", "l+"))
print(string.find("hello", "xyz"))
print(string.find("key = value", "(%w+) = (%w+)"))
print(string.find("a.b", ".", 1, 1))
print(string.find("abc", "^b"), string.find("abc", "c$"))
print(string.find("  trim  ", "^%s*(.-)%s*$"))
