--!lua50
local words = {}
for w in string.gfind("the quick brown fox", "%a+") do
  table.insert(words, w)
end
print(table.concat(words, ","))
for k, v in string.gfind("a=1, b=2, c=3", "(%w+)=(%w+)") do
  print(k, v)
end
local n = 0
for e in string.gfind("abc", "") do n = n + 1 end
print(n)
for d in string.gfind(12345, "%d%d") do print(d) end
