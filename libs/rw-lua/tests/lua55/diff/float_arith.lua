--!lua55
local function f(x)
  if x ~= x then return "nan" elseif x == math.huge then return "inf" elseif x == -math.huge then return "-inf" end
  return string.format("%.10f", x)
end

print(f(7 / 2), f(1 / 3), f(2 ^ 10), f(7.0 // 2), f(-7.5 // 2), f(5.5 % 2), f(-5.5 % 2))
print(f(1 / 0), f(-1 / 0), f(1 // 0.0), f(0.1 + 0.2), f(1e308 * 10))
print(math.type(1 / 1), math.type(2 ^ 2), math.type(3 // 1), math.type(3.0 // 1))
