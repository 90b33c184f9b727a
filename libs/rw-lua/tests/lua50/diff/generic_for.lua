--!lua50
local t = {10, 20, 30, nil, 50}
for i, v in ipairs(t) do print(i, v) end
local keys = {}
for k in pairs({a = 1}) do print(k) end
local function range(n)
  return function(state, i)
    if i < n then return i + 1 end
  end, nil, 0
end
local s = ""
for i in range(4) do s = s .. i .. " " end
print(s)
