--!lua55
local nan = 0/0
print(nan ~= nan, nan == nan, math.huge > 0, -math.huge < 0, math.floor(math.huge) == math.huge)
print(math.type(math.floor(nan)), math.sqrt(-1) ~= math.sqrt(-1))
