--!lua50
local fs = {}
for i = 1, 5 do
  fs[i] = function() return i * 10 end
end
print(fs[1](), fs[3](), fs[5]())
local gs = {}
local k = 1
while k <= 3 do
  local j = k
  gs[k] = function() j = j + 1; return j end
  k = k + 1
end
print(gs[1](), gs[1](), gs[2](), gs[3]())
