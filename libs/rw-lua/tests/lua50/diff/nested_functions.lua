--!lua50
local function outer(a)
  local function middle(b)
    local function inner(c) return a + b + c end
    return inner
  end
  return middle
end
print(outer(1)(2)(3))
local function compose(f, g) return function(x) return f(g(x)) end end
local inc = function(x) return x + 1 end
local dbl = function(x) return x * 2 end
print(compose(inc, dbl)(5), compose(dbl, inc)(5))
local function map(t, f)
  local out = {}
  for i = 1, table.getn(t) do out[i] = f(t[i]) end
  return out
end
print(unpack(map({1, 2, 3}, dbl)))
