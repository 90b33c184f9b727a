--!lua50
local t = {"x", "y", "z"}
table.foreachi(t, function(i, v) print(i, v) end)
print(table.foreachi(t, function(i, v) if v == "y" then return i end end))
local only = {k = "v"}
table.foreach(only, function(k, v) print(k, v) end)
print(table.foreach({a = 1}, function(k, v) return v + 1 end))
