--!lua55
print((pcall(function() return 1 < '2' end)), (pcall(function() return {} < {} end)))
print((pcall(function() return nil < 1 end)), (pcall(function() return 'a' <= 1 end)))
