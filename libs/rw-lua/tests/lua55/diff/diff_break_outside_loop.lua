--!lua55
print("before")
break
print("after")
