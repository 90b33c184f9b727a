--!lua55
local function pop(x) local c = 0 while x ~= 0 do c = c + (x & 1) x = x >> 1 end return c end
print(pop(0), pop(255), pop(-1), pop(0x5555), pop(math.mininteger))
