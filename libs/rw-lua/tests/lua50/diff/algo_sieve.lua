--!lua50
local N = 100
local composite = {}
local primes = {}
for i = 2, N do
  if not composite[i] then
    table.insert(primes, i)
    for j = i * i, N, i do composite[j] = true end
  end
end
print(table.getn(primes), table.concat(primes, " "))
