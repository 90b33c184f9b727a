function f() print("never") end
o:m(f())
