--!lua55
local t = {"pear", "Apple", "banana", "apple", "Banana"}
table.sort(t)
print(table.concat(t, " "))
