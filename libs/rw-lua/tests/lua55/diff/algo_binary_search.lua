--!lua55
local t = {} for i = 1, 1000 do t[i] = i * 3 end
local function bs(t, v) local lo, hi = 1, #t while lo <= hi do local mid = (lo + hi) // 2 if t[mid] == v then return mid elseif t[mid] < v then lo = mid + 1 else hi = mid - 1 end end return nil end
print(bs(t, 300), bs(t, 301), bs(t, 3), bs(t, 3000))
