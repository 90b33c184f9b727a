--!lua55
local function gcd(a, b) while b ~= 0 do a, b = b, a % b end return a end
print(gcd(48, 18), gcd(17, 5), gcd(0, 9), gcd(1071, 462))
local primes = {}
for n = 2, 50 do local p = true for d = 2, n - 1 do if n % d == 0 then p = false break end end if p then primes[#primes + 1] = n end end
print(table.concat(primes, " "))
