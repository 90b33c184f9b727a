--!lua55
local n = 0
while true do
  n = n + 1
  if n < 3 then goto next end
  break
  ::next::
end
print(n)
