--!lua55
local function f(x)
  if x ~= x then return "nan" elseif x == math.huge then return "inf" elseif x == -math.huge then return "-inf" end
  return string.format("%.10f", x)
end

local a, b = math.modf(3.7) print(f(a), f(b))
a, b = math.modf(-3.5) print(f(a), f(b))
a, b = math.modf(math.huge) print(f(a), f(b))
a, b = math.modf(5.0) print(f(a), f(b))
