--!lua55
print(string.match("hello world", "o w"), string.match("key=val", "(%w+)=(%w+)"))
print(string.match("abc", "x"), string.match("2024-01-15", "(%d+)-(%d+)-(%d+)"))
print(string.match("  trim  ", "^%s*(.-)%s*$") .. "|", string.match("abc", ".", 2))
