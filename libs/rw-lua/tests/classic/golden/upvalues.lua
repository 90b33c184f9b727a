-- Upvalues are copies taken when the closure is made.
function counter(start)
  local n = start
  local get = function() return %n end
  n = n + 100
  return get, function() return %n end
end
local a, b = counter(1)
print(a(), b())
g = 5
local h = function() return %g end
g = 6
print(h(), g)
local t = {1}
local k = function() return %t[1] end
t[1] = 2
print(k())
-- Nested: %x of the enclosing function, via an upvalue of its own.
function outer()
  local x = "outer x"
  return function()
    local y = %x
    return function() return %y end
  end
end
print(outer()()())
