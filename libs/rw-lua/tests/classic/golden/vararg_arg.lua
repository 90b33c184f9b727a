function f(a, ...)
  print(a, arg.n, arg[1], arg[2], arg[3])
  return arg
end
f()
f(1)
f(1, 2, nil, 4)
function g(a, b) print(a, b) end
g(1)
g(1, 2, 3)
function h(...) local x = 5; return arg.n, x end
print(h(9, 8))
