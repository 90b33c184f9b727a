--!lua55
print(("ab"):rep(0) == "", ("ab"):rep(1), ("ab"):rep(3))
