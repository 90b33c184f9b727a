--!lua50
local function mat(n, f)
  local m = {}
  for i = 1, n do
    m[i] = {}
    for j = 1, n do m[i][j] = f(i, j) end
  end
  return m
end
local function mul(a, b, n)
  return mat(n, function(i, j)
    local s = 0
    for k = 1, n do s = s + a[i][k] * b[k][j] end
    return s
  end)
end
local a = mat(3, function(i, j) return i + j end)
local b = mat(3, function(i, j) if i == j then return 2 else return 0.5 end end)
local c = mul(a, b, 3)
for i = 1, 3 do print(c[i][1], c[i][2], c[i][3]) end
