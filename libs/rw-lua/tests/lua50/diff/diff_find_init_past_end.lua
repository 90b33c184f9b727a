--!lua50
print(string.find("abc", "", 10))
print(string.find("abc", "", 4))
