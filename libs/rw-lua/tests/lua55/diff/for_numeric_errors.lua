--!lua55
print((pcall(function() for i = 1, 2, 0 do end end)))
print((pcall(function() for i = 1, {} do end end)))
