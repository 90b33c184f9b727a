--!lua55
print(assert(1, "m"), assert("v"))
print((pcall(assert, false)), (pcall(assert, nil, "msg")))
