--!lua55
print(1 + 2, 7 - 10, 6 * 7, 7 // 2, -7 // 2, 7 // -2, 7 % 3, -7 % 3, 7 % -3)
print(math.maxinteger + 1 == math.mininteger, math.mininteger - 1 == math.maxinteger)
print(math.maxinteger * 2, math.mininteger * -1, -math.mininteger)
print(5 % -1, math.mininteger // -1, math.mininteger % -1)
