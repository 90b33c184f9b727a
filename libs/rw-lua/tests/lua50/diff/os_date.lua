--!lua50
print(os.date("%Y-%m-%d", 0))
print(os.date("%H:%M:%S", 3661))
print(os.date("%Y-%m-%d %H:%M:%S", 946684800))
print(os.date("%d/%m/%y", 1000000000))
