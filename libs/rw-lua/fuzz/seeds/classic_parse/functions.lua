function a.b:c(x, ...) return %g, arg.n, self end
local f = function(n) if n < 2 then return n end return -n ^ 2 end
x = (f)(3) .. "s" or not nil and 1
