--!lua50
local function wrap(f)
  return function(...)
    return f(unpack(arg))
  end
end
local add3 = wrap(function(a, b, c) return a + b + c end)
print(add3(1, 2, 3))
local function printf(fmt, ...)
  return string.format(fmt, unpack(arg))
end
print(printf("%s-%d-%s", "a", 2, "c"))
local function tail(first, ...) return unpack(arg) end
print(tail(1, 2, 3))
local function count(...) return arg.n end
print(count(tail(1, 2, 3)), count(unpack({1, 2, 3})), count(nil, nil))
