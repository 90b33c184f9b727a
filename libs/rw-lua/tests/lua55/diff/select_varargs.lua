--!lua55
print(select("#"), select("#", nil, nil), select(2, "a", "b", "c"), select(-1, "a", "b"))
print(select(5, "a"))
print((pcall(select, 0, "a")), (pcall(select, -3, "a", "b")))
