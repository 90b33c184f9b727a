--!lua55
print(tostring({}), tostring(print), type(tostring(print)))
