--!lua50
print(table.concat({1, 2, 3}, ", "))
print(table.concat({"a", "b", "c"}))
print(table.concat({1 / 3, 2.5, "x"}, "|"))
print(table.concat({}, "x") == "")
print(table.concat({"a", "b", "c", "d"}, "-", 2, 3))
print(table.concat({"a", "b"}, "-", 2, 1) == "")
print(table.concat({1, 2, 3}, 0))
