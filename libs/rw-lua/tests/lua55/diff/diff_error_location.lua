--!lua55
print(pcall(function() return 1 + nil end))
print(pcall(function() local t; return t.x end))
