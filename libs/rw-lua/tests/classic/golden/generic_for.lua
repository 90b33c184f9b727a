-- 4.0 table traversal: keys in slot order; deleting the current key goes on.
local t = {10, 20, 30; x = "a", y = "b"}
for k, v in t do print(k, v) end
for k in t do print(k) end
for k, v, w in t do local z = "body"; print(k, v, w, z) end
local d = {1, 2, 3, 4}
for k, v in d do
  print("visit", k)
  if k == 2 then d[k] = nil end
end
local e = {}
for k, v in e do print("never") end
local n = 0
for k, v in {a = 1} do t.new = 1; n = n + 1 end
print(n)
for i = 1, 3 do print("i", i) end
for i = 3, 1, -1 do print("down", i) end
for i = 1, 0 do print("never") end
for i = " 2 ", 3 do print("str", i) end
for i = 0, 0.35, 0.1 do print("acc", i) end
for i = 1, 3 do local j = i; i = 10; print(j, i) end
for k, v in 5 do end
