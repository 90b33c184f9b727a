--!lua55
print(pcall(function(a, b) return a + b, "ok" end, 1, 2))
print(pcall(print, "inside"))
