local t = {}
print(t.missing)
print(x.y)
