--!lua55
local t = {}
for i = 1, 5000 do t[i] = {id = i, sq = i * i} end
local s = 0
for i = 1, #t do s = s + t[i].sq % 1000 end
local h = {}
for i = 1, 2000 do h["k" .. i] = i end
print(#t, s, h.k2000, h.k1)
