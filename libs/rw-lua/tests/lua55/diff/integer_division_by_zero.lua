--!lua55
print((pcall(function() return 1 // 0 end)), (pcall(function() return 1 % 0 end)))
print(1 // 0.0 == math.huge, -1 // 0.0 == -math.huge)
