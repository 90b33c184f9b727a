--!lua55
local function f(x)
  if x ~= x then return "nan" elseif x == math.huge then return "inf" elseif x == -math.huge then return "-inf" end
  return string.format("%.10f", x)
end

print(f(2 ^ 0.5), f(10 ^ -2), f(0 ^ 0), f(2 ^ 63))
