local t = {1, 2; x = "a", [3] = 4}
for k, v in t do if k == 1 then t[k] = nil end end
for i = 1, 3, 0.5 do local y = i .. "" end
repeat local ok = 1 until ok
