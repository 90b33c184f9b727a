--!lua55
local function f(x)
  if x ~= x then return "nan" elseif x == math.huge then return "inf" elseif x == -math.huge then return "-inf" end
  return string.format("%.10f", x)
end

print(f('10' + 1), f('0x10' + 0), f(' 5 ' * 2), f('1e2' / 4), f('3' ^ 2))
print(pcall(function() return '5x' + 1 end) == false, pcall(function() return '' + 1 end) == false)
