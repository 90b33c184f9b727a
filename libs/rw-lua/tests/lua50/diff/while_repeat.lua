--!lua50
local i, s = 0, 0
while i < 10 do
  i = i + 1
  if i == 7 then break end
  s = s + i
end
print(i, s)
local n = 0
repeat n = n + 3 until n > 10
print(n)
local x = 1
repeat local y = x * 2; x = y until y >= 64
print(x)
