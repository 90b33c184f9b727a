--!lua55
print(string.gsub("hello world", "o", "0"))
print(string.gsub("hello", "l", "L", 1))
print(string.gsub("abc", "%w", "%0%0"))
print(string.gsub("hello world", "(%w+)", "<%1>"))
print((string.gsub("a b c", " ", "")))
