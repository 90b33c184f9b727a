--!lua55
local function f(x)
  if x ~= x then return "nan" elseif x == math.huge then return "inf" elseif x == -math.huge then return "-inf" end
  return string.format("%.10f", x)
end

print(-(-3), - 2 ^ 2 == -4, not false, not 0, #"", #"hello")
print(f(-'2'), ~ 7, -math.mininteger == math.mininteger)
