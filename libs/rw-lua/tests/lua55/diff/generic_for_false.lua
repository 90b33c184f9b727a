--!lua55
local n = 0
local function it(_, c) n = n + 1 if n <= 2 then return false end end
for x in it do end
print(n)
