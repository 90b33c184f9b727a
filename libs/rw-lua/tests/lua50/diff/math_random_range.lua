--!lua50
math.randomseed(42)
local ok = true
for i = 1, 200 do
  local r = math.random()
  if r < 0 or r >= 1 then ok = false end
  local k = math.random(6)
  if k < 1 or k > 6 or math.floor(k) ~= k then ok = false end
  local j = math.random(-3, 3)
  if j < -3 or j > 3 then ok = false end
end
print(ok)
