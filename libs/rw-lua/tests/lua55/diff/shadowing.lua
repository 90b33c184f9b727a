--!lua55
local x = 1
do local x = 2 print(x) end
print(x)
local x = x + 10
print(x)
for x = 1, 2 do end
print(x)
