--!lua50
local fs = {}
for i = 1, 10 do
  local v = i * i
  fs[i] = function() v = v + 1; return v end
  if i == 3 then break end
end
print(fs[1](), fs[1](), fs[2](), fs[3](), fs[4])
local getters = {}
local j = 0
while true do
  j = j + 1
  local captured = j
  getters[j] = function() return captured end
  if j >= 3 then break end
end
print(getters[1](), getters[2](), getters[3]())
local acc = {}
for k, v in pairs({a = 1}) do
  acc[1] = function() return k .. v end
end
print(acc[1]())
