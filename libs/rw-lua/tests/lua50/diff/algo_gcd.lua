--!lua50
local function gcd(a, b)
  while b ~= 0 do a, b = b, math.mod(a, b) end
  return a
end
print(gcd(48, 18), gcd(17, 5), gcd(100, 75), gcd(0, 9))
local function lcm(a, b) return a / gcd(a, b) * b end
print(lcm(4, 6), lcm(21, 6))
local function collatz(n)
  local steps = 0
  while n ~= 1 do
    if math.mod(n, 2) == 0 then n = n / 2 else n = 3 * n + 1 end
    steps = steps + 1
  end
  return steps
end
print(collatz(27), collatz(97))
