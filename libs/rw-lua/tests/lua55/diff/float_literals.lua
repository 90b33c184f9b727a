--!lua55
local function f(x)
  if x ~= x then return "nan" elseif x == math.huge then return "inf" elseif x == -math.huge then return "-inf" end
  return string.format("%.10f", x)
end

print(f(1.5), f(.5), f(3.), f(1e10), f(1E-3), f(0x1p4), f(0x.8), f(0xA.8p1))
print(math.type(1.0), math.type(1e0), math.type(3))
