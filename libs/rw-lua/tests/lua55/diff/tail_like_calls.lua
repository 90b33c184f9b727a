--!lua55
local function loop(n, acc) if n == 0 then return acc end return loop(n - 1, acc + n) end
print(loop(50, 0))
