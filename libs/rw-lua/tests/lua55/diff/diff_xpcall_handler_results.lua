--!lua55
print(xpcall(function() error("e") end, function(m) return "handled", 2 end))
