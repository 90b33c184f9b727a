-- The condition sees the body's locals.
local n = 0
repeat
  n = n + 1
  local ok = n >= 3
until ok
print(n)
local i = 0
repeat local j = i; i = i + 1 until j == 4
print(i)
