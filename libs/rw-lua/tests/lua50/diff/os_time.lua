--!lua50
print(os.time({year = 2000, month = 1, day = 1, hour = 0}))
print(os.time({year = 2024, month = 2, day = 29, hour = 12, min = 30, sec = 15}))
print(os.time({year = 1970, month = 1, day = 2, hour = 0}))
print(os.time({year = 1999, month = 12, day = 31, hour = 23, min = 59, sec = 59}))
print(os.difftime(10, 4), os.difftime(2.5, 0.5))
print(os.clock() >= 0)
