--!lua55
local function outer()
  local a = 1
  return function()
    local b = 2
    return function() a = a + 1 return a + b end
  end
end
local f = outer()()
print(f(), f(), f())
