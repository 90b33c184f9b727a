--!lua55
print(tostring(nil), tostring(true), tostring(false), tostring(12), tostring(-7), tostring("s"))
print(type(tostring(1)), #tostring(12345))
