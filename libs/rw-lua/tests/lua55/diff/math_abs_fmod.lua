--!lua55
local function f(x)
  if x ~= x then return "nan" elseif x == math.huge then return "inf" elseif x == -math.huge then return "-inf" end
  return string.format("%.10f", x)
end

print(math.abs(-3), f(math.abs(-2.5)), math.abs(math.mininteger), math.abs(0))
print(math.fmod(7, 3), math.fmod(-7, 3), math.fmod(7, -3), math.fmod(math.mininteger, -1), f(math.fmod(7.5, 2)))
print((pcall(math.fmod, 7, 0)))
