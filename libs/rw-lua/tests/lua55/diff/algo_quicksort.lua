--!lua55
local function qs(t, lo, hi)
  if lo < hi then
    local p, i = t[hi], lo - 1
    for j = lo, hi - 1 do if t[j] <= p then i = i + 1 t[i], t[j] = t[j], t[i] end end
    t[i + 1], t[hi] = t[hi], t[i + 1]
    qs(t, lo, i) qs(t, i + 2, hi)
  end
end
local t, x = {}, 1
for i = 1, 300 do x = (x * 1103515245 + 12345) % 2147483648 t[i] = x % 1000 end
qs(t, 1, #t)
local ok = true for i = 2, #t do if t[i - 1] > t[i] then ok = false end end
print(ok, t[1], t[300])
