--!lua55
local function f(x)
  if x ~= x then return "nan" elseif x == math.huge then return "inf" elseif x == -math.huge then return "-inf" end
  return string.format("%.10f", x)
end

print(f(math.sqrt(16)), f(math.sqrt(2)), f(math.sin(0)), f(math.cos(0)), f(math.exp(0)), f(math.exp(1)))
print(f(math.log(1)), f(math.log(8, 2)), f(math.log(100, 10)), f(math.log(27, 3)), f(math.atan(1, 1) * 4))
print(f(math.sin(math.pi / 2)), f(math.tan(0)), f(math.asin(1)), f(math.acos(1)), f(math.atan(0, -1)))
