--!lua55
local function f(...)
  local t = table.pack(...)
  local s = 0 for i = 1, t.n do s = s + (t[i] or 0) end
  return s, t.n
end
print(f(1, 2, 3), f(), f(nil, 5))
