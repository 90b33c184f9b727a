--!lua50
x = 10
local function bump() x = x + 1 end
bump(); bump()
print(x, _G.x, _G == getfenv())
_G.y = "via _G"
print(y)
local name = "dynamic"
_G[name] = 5
print(dynamic)
print(rawget(_G, "undefinedname"))
