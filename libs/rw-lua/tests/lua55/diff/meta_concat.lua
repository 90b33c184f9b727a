--!lua55
local mt = {__concat = function(a, b)
  local x = type(a) == "table" and a.v or a
  local y = type(b) == "table" and b.v or b
  return x .. "+" .. y
end}
local t = setmetatable({v = "T"}, mt)
print(t .. "s", "s" .. t, t .. t, 1 .. t)
