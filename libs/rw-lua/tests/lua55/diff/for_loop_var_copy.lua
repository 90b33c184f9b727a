--!lua55
for i = 1, 3 do
  local j = i * 2
  print(i, j)
end
