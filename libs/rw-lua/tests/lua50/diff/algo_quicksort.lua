--!lua50
local function qsort(t, lo, hi)
  if lo >= hi then return end
  local p = t[hi]
  local i = lo - 1
  for j = lo, hi - 1 do
    if t[j] <= p then
      i = i + 1
      t[i], t[j] = t[j], t[i]
    end
  end
  t[i + 1], t[hi] = t[hi], t[i + 1]
  qsort(t, lo, i)
  qsort(t, i + 2, hi)
end
local t = {}
local seed = 7
for i = 1, 40 do
  seed = math.mod(seed * 1103 + 12345, 65536)
  t[i] = seed
end
qsort(t, 1, 40)
print(table.concat(t, " "))
