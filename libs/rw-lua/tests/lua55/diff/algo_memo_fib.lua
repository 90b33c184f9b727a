--!lua55
local memo = {}
local function fib(n) if n < 2 then return n end if memo[n] then return memo[n] end local v = fib(n - 1) + fib(n - 2) memo[n] = v return v end
for i = 1, 90 do fib(i) end
print(fib(80), fib(90))
