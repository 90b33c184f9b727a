--!lua55
local function f(x)
  if x ~= x then return "nan" elseif x == math.huge then return "inf" elseif x == -math.huge then return "-inf" end
  return string.format("%.10f", x)
end

for _, a in ipairs({5.5, -5.5, 3, -3}) do
  for _, b in ipairs({2, -2, 0.5}) do print(f(a % b)) end
end
print(f(5 % math.huge), f(-5 % math.huge))
