--!lua50
local function all(s, p)
  local out = ""
  for m in string.gfind(s, p) do out = out .. "[" .. m .. "]" end
  return out
end
print(all("abc 123 d4", "%d+"))
print(all("abc 123 d4", "%a+"))
print(all("a,b;;c", "[^,;]+"))
print(all("x1y22z333", "%a%d*"))
print(all("hello", "l*"))
print(all("(a)(bb)", "%b()"))
print(all("THE (quick) fox", "%u+"))
print(all("a.b-c", "[%.%-]"))
print(all("aaa", "a-"))
print(all("f(x) = g(y)", "%w%(%w%)"))
