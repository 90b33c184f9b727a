--!lua55
local function h(m) return "handled", 2 end
print(xpcall(function() error("e") end, function(m) return "handled" end))
print(xpcall(function(a) return a * 2 end, h, 21))
