--!lua50
local t = {}
for i = 1, 5 do t[i] = i * 2 end
local s = 0
for k, v in t do s = s + v end
return s, 1/3 .. ""
