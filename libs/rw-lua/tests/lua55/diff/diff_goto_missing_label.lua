--!lua55
if false then goto nowhere end
print("ran")
