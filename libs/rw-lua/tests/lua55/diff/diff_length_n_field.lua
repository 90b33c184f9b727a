--!lua55
print(#{n = 3}, #{1, 2, n = 5})
