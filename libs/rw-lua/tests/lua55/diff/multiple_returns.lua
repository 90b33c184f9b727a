--!lua55
local function mr() return 1, 2, 3 end
local a, b, c, d = mr()
print(a, b, c, d)
print(mr(), mr())
print((mr()))
local t = {mr(), mr()} print(#t)
