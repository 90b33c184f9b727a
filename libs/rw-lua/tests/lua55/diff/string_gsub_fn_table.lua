--!lua55
print((string.gsub("abc", ".", function(c) return c:upper() .. "." end)))
