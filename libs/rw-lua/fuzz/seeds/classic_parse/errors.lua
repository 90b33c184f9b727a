function f() local x; return function() return %x end end
print(f()())
while 1 do break end
x.y = nil
