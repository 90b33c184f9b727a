--!lua50
local function count(...)
  return arg.n
end
print(count(), count(1), count(1, nil, 3), count(nil, nil))
local function sum(...)
  local s = 0
  for i = 1, arg.n do s = s + (arg[i] or 0) end
  return s
end
print(sum(1, 2, 3, 4.5))
local function first(a, ...)
  return a, arg.n, arg[1]
end
print(first("x", "y", "z"))
print(unpack({1, 2, 3}))
