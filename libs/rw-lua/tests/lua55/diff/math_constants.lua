--!lua55
local function f(x)
  if x ~= x then return "nan" elseif x == math.huge then return "inf" elseif x == -math.huge then return "-inf" end
  return string.format("%.10f", x)
end

print(f(math.pi), math.huge > 1e308, -math.huge < -1e308, math.maxinteger, math.mininteger)
print(math.maxinteger + 0.0 == 2^63, math.huge == math.huge * 2)
