--!lua55
print((string.gsub("keep", ".", function(c) return nil end)))
