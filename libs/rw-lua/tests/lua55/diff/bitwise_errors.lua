--!lua55
print(pcall(function() return 1.5 & 1 end) == false)
print(select('#', pcall(function() return 2^64 | 0 end)))
print((pcall(function() return {} | 1 end)))
