--!lua55
print(pcall(string.gsub, "$a $b", "%$(%w+)", {a = "1", b = "2"}))
