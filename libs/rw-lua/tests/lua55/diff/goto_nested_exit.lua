--!lua55
for i = 1, 3 do
  for j = 1, 3 do
    if i * j == 4 then goto found end
  end
end
print("not found")
::found::
print("found")
