--!lua50
local x = 1
do
  local x = 2
  print(x)
  do local x = x + 1; print(x) end
  print(x)
end
print(x)
local function f(x) x = x * 10; return x end
print(f(5), x)
local a = 1
local a = a + 1
print(a)
if true then local b = "inner" end
print(b)
