--!lua55
local best, arg = 0, 0
for n = 1, 500 do
  local c, x = 0, n
  while x ~= 1 do if x % 2 == 0 then x = x // 2 else x = 3 * x + 1 end c = c + 1 end
  if c > best then best, arg = c, n end
end
print(best, arg)
