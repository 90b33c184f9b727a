--!lua55
local function range(n)
  local i = 0
  return function() i = i + 1 if i <= n then return i end end
end
for v in range(4) do print(v) end
local function iter(t, i) i = i + 1 if t[i] then return i, t[i] end end
for i, v in iter, {"x", "y"}, 0 do print(i, v) end
