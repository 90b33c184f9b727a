--!lua50
local t = {a = 1}
local k, v = next(t)
print(k, v, next(t, k))
print(next({}))
local n = 0
local sum = 0
for key, val in pairs({10, 20, 30, x = 5}) do n = n + 1; sum = sum + val end
print(n, sum)
local arr = {}
for i = 1, 5 do arr[i] = i end
for i, v in ipairs(arr) do arr[i] = v * 2 end
print(unpack(arr))
