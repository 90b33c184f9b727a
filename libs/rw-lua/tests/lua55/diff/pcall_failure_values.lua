--!lua55
local ok, e = pcall(error, "x")
print(ok, type(e))
print(pcall(function() local t = nil; return t.x end) == false)
