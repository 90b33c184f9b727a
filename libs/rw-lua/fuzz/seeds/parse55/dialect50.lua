1function f(a, ...) return arg.n, a end
for k, v in {1, 2} do x = k end
return f(1, 2, 3)