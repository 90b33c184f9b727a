--!lua55
local function f(x)
  if x ~= x then return "nan" elseif x == math.huge then return "inf" elseif x == -math.huge then return "-inf" end
  return string.format("%.10f", x)
end

for x = 0, 1, 0.25 do print(f(x)) end
for x = 1.0, 3 do print(f(x), math.type(x)) end
