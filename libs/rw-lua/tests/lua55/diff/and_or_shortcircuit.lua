--!lua55
local n = 0
local function bump() n = n + 1 return true end
local a = false and bump()
local b = true or bump()
local c = nil or bump()
print(a, b, c, n)
